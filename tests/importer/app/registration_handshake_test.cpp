// The registration hand-shake seen from the main window: a workbook of an unregistered data form,
// dropped or named on the command line, is registered through the registration windows that the
// way in opens and waits for; it is imported only after a finished registration.
#include "importer/app/Form1.h"
#include "importer/app/FormRegNew.h"
#include "importer/app/FormRegNewD.h"
#include "library/DataLocationFile.h"
#include "library/Datafile.h"
#include "tests/importer/core/registration_support.h"
#include "tests/support/QtApplicationForTest.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace encoder {
namespace {

using platform::Answer;

const QString registerQuestion =
    QStringLiteral("The data format have not registered to Tabularix_Encoder yet. Do you want to register it now?");

// Fills the wizard's first page with the Sales form's one data area and presses Finish.
void defineSalesAndFinish(FormRegNewD* wizard)
{
    testing::fillWizardPage(wizard, "Sales", "Input", "B2", "D3");
    testing::fillWizardLabel(wizard, testing::LabelAxis::X, "Month", "B1", "D1");
    click(wizard, "Command3");
}

// A user with a data library that the main window finds at start-up, and the main window.
class Handshake : public ::testing::Test {
protected:
    Handshake()
    {
        const QString runtime = testing::makePrivateFolder(m_library.userFolder("runtime"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        library::DataLocationFile(m_library.settings()).write(m_library.location);
        writeFile(m_library.settings() + "/AddIn", {}); // an earlier start did the first-run set-up
    }

    void make(QStringList commandLine = {})
    {
        form = std::make_unique<Form1>(module, m_test.services, std::move(commandLine));
        form->setEndProgram([this](int status) { endStatuses << status; });
        // A way in that is never released fails the test instead of hanging it.
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, [this] {
            ADD_FAILURE() << "a way in waited for a registration that never ended";
            module.handshake.markClosed();
        });
        m_guard.start(10'000);
    }

    // Plays the user in the registration windows that a way in opens: the window's one-second
    // timer is made to fire at once, and `onWizard` runs once the wizard shows.
    void whenTheWizardOpens(std::function<void(FormRegNewD*)> onWizard)
    {
        m_poll.disconnect();
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this, onWizard] {
            auto* registration = form->findChild<FormRegNew*>();
            if (!registration)
                return;
            auto* timer = registration->findChild<QTimer*>("Timer1");
            if (timer && timer->isActive() && timer->interval() != 0)
                timer->setInterval(0);
            auto* wizard = registration->findChild<FormRegNewD*>("FormRegNewD");
            if (wizard && wizard->isVisible()) {
                m_poll.stop();
                onWizard(wizard);
            }
        });
        m_poll.start();
    }

    void drop(const QString& file)
    {
        dropFiles(form.get(), {file});
        runEvents();
    }

    library::Datafile datafile() const { return library::Datafile(m_library.location, "Sales.xlsx"); }
    // The number of imports in the Sales form's datafile.
    std::size_t importCount() const { return datafile().exists() ? datafile().imports().size() : 0; }
    std::int64_t countRegistrations() const { return m_library.catalogue().countRegistrations("Sales.xlsx"); }
    ScriptedDialogsForTest& dialogs() { return m_test.dialogs; }
    QString filledWorkbook() const { return m_library.userWorkbook("filled/Sales.xlsx", "filled"); }

    testing::TestLibrary m_library;
    testing::TestServices m_test;
    Module1 module;
    std::unique_ptr<Form1> form;
    QList<int> endStatuses;

private:
    QTimer m_poll;
    QTimer m_guard;
};

TEST_F(Handshake, ADroppedWorkbookIsImportedAfterAFinishedRegistration)
{
    make();
    form->Form_Load();
    dialogs().answer(Answer::Yes);
    whenTheWizardOpens(defineSalesAndFinish);
    drop(filledWorkbook());

    EXPECT_EQ(dialogs().shown().at(0).text, registerQuestion);
    EXPECT_TRUE(module.handshake.blnRegFinished);
    EXPECT_EQ(countRegistrations(), 1);
    EXPECT_EQ(importCount(), 1u);
    EXPECT_EQ(form->findChild<FormRegNew*>(), nullptr);
}

TEST_F(Handshake, ADroppedWorkbookIsNotImportedWhenTheWizardClosesWithoutFinish)
{
    make();
    form->Form_Load();
    dialogs().answer(Answer::Yes);
    whenTheWizardOpens([](FormRegNewD* wizard) { wizard->close(); });
    drop(filledWorkbook());

    EXPECT_FALSE(module.handshake.blnRegFinished);
    EXPECT_TRUE(module.handshake.blnRegClosed);
    EXPECT_EQ(countRegistrations(), 0);
    EXPECT_EQ(importCount(), 0u);
    EXPECT_EQ(form->findChild<FormRegNew*>(), nullptr);
    EXPECT_FALSE(form->ended());
}

TEST_F(Handshake, TheCommandLineImportsAfterAFinishedRegistrationAndEnds)
{
    make({filledWorkbook()});
    dialogs().answer(Answer::Yes);
    whenTheWizardOpens(defineSalesAndFinish);
    form->Form_Load();
    runEvents();

    EXPECT_EQ(dialogs().shown().at(0).text, registerQuestion);
    EXPECT_EQ(importCount(), 1u);
    EXPECT_EQ(endStatuses, QList<int>{0});
}

TEST_F(Handshake, TheCommandLineStopsAndTheProgramStaysWhenTheRegistrationIsLeftUnfinished)
{
    make({filledWorkbook(), m_library.userWorkbook("Many.xlsx", "filled")});
    dialogs().answer(Answer::Yes);
    whenTheWizardOpens([](FormRegNewD* wizard) { wizard->close(); });
    form->Form_Load();
    runEvents();

    // The second workbook, of another unregistered form, is neither asked about nor imported.
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(importCount(), 0u);
    EXPECT_EQ(countRegistrations(), 0);
    EXPECT_TRUE(endStatuses.isEmpty());
    EXPECT_FALSE(form->ended());
}

TEST_F(Handshake, ARequestWhileARegistrationFromTheMenuIsOpenEndsUnfinishedAtOnce)
{
    make();
    form->Form_Load();
    auto* menuWindow = new FormRegNew(module, m_test.services, form.get());
    menuWindow->setAttribute(Qt::WA_DeleteOnClose);
    menuWindow->show();

    dialogs().answer(Answer::Yes);
    dialogs().answer(Answer::Ok);
    drop(filledWorkbook());

    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[1].text,
              "Another data form is being registered now, so the workbook \"" + filledWorkbook() +
                  "\" was not imported. Please finish or close that registration, then import the workbook again.");
    EXPECT_FALSE(module.handshake.blnRegFinished);
    EXPECT_TRUE(module.handshake.blnRegClosed);
    EXPECT_EQ(importCount(), 0u);
    EXPECT_EQ(form->findChildren<FormRegNew*>().size(), 1);
    EXPECT_TRUE(menuWindow->isVisible());
}

} // namespace
} // namespace encoder
