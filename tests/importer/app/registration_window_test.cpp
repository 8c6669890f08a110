// The registration window and the data-area wizard as a user meets them, with scripted dialogs:
// the registration from the menu, drops, the overwrite question, Finish with and without an
// existing datafile, the close without Finish, and the hand-shake with a way in that waits.
#include "importer/app/FormRegNew.h"
#include "importer/app/FormRegNewD.h"
#include "library/Datafile.h"
#include "platform/ui/WindowKeys.h"
#include "tests/importer/core/registration_support.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/TestScreens.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace encoder {
namespace {

using platform::Answer;
using testing::TestLibrary;
using testing::TestServices;

QWidget* openViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "objExcelForm" && window->isVisible())
            return window;
    return nullptr;
}

template <typename Widget> Widget* control(QWidget* window, const char* name)
{
    auto* widget = window->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// One user's registration: a library, the services, the program's state and the registration window.
class Session {
public:
    Session() { module.strDataLocation = m_library.location; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        for (QPointer<FormRegNew>& form : m_windows)
            if (form)
                form->close();
        runEvents();
    }

    // Opens a registration window as the main window does: without blocking, deleted on close. Its
    // timer fires at once unless told otherwise, so that a request does not take a second.
    FormRegNew* open(int timerInterval = 0, QScreen* screen = nullptr)
    {
        auto* form = new FormRegNew(module, m_test.services);
        control<QTimer>(form, "Timer1")->setInterval(timerInterval);
        m_windows.append(form);
        window = form;
        if (screen)
            putOn(form, screen);
        form->show();
        form->activateWindow();
        return form;
    }

    // The way in's side of the hand-shake: asks for the registration of `path`.
    void request(const QString& path)
    {
        module.handshake.blnRegFromImport = true;
        module.handshake.strRegFilePath = path;
        module.handshake.blnRegClosed = false;
    }

    // Waits as a way in does, in an event loop released by the hand-shake; `during` runs inside the
    // wait. A wait that is not released fails the test instead of hanging it.
    void waitForRegistration(const std::function<void()>& during)
    {
        QEventLoop wait;
        QObject::connect(&module.handshake, &RegistrationHandshake::closed, &wait, &QEventLoop::quit);
        bool released = true;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &wait, [&] {
            released = false;
            wait.quit();
        });
        QTimer::singleShot(0, &wait, during);
        guard.start(10'000);
        if (!module.handshake.blnRegClosed)
            wait.exec();
        EXPECT_TRUE(released) << "the registration never released the way in";
        runEvents();
    }

    FormRegNewD* wizard() const { return window ? window->findChild<FormRegNewD*>("FormRegNewD") : nullptr; }

    // Fills the wizard's page shown: the data name, the worksheet and the data block.
    void fillPage(const QString& name, const QString& worksheet, const QString& from, const QString& to = {})
    {
        testing::fillWizardPage(wizard(), name, worksheet, from, to);
    }

    void browse(const QString& path)
    {
        dialogs().answerFile(path);
        click(window, "Command1");
        runEvents();
    }

    library::Datafile datafile() const { return library::Datafile(m_library.location, "Sales.xlsx"); }
    // A datafile of Sales.xlsx that holds one import.
    void datafileWithOneImport()
    {
        datafile().createFromTemplate(QStringLiteral(TABULARIX_RESOURCE_DIR));
        library::DatafileImport import(datafile().file(), m_test.clock.now());
        import.commit();
    }
    std::int64_t countRegistrations() const { return m_library.catalogue().countRegistrations("Sales.xlsx"); }
    std::vector<library::DataArea> dataAreas() const
    {
        const std::optional<std::int64_t> id = m_library.catalogue().firstRegistrationId("Sales.xlsx");
        return id ? m_library.catalogue().dataAreas(*id) : std::vector<library::DataArea>{};
    }
    ScriptedDialogsForTest& dialogs() { return m_test.dialogs; }
    Services& services() { return m_test.services; }
    const TestLibrary& library() const { return m_library; }
    QString userWorkbook(const QString& fixtureName, const QString& name = {}) const
    {
        return m_library.userWorkbook(fixtureName, "user", name);
    }

    Module1 module;
    QPointer<FormRegNew> window; // the window opened last

private:
    TestLibrary m_library;
    TestServices m_test;
    QList<QPointer<FormRegNew>> m_windows;
};

TEST(RegistrationWindow, BrowseRegistersTheChosenWorkbookAndOpensTheWizardBesideItsCopy)
{
    Session s;
    s.open();
    const QString path = s.userWorkbook("Sales.xlsx");
    s.browse(path);

    ASSERT_EQ(s.dialogs().shown().size(), 1u);
    EXPECT_EQ(s.dialogs().shown()[0].kind, platform::DialogKind::File);
    EXPECT_EQ(s.dialogs().shown()[0].filter, "Microsoft Excel Files (*.xlsx *.xlsm)");
    EXPECT_EQ(control<QLineEdit>(s.window, "Text1")->text(), "Drag & Drop Excel file here...");
    EXPECT_EQ(s.module.strPickedPath, path);
    EXPECT_EQ(s.module.strRegFileName, "Sales.xlsx");
    EXPECT_EQ(s.countRegistrations(), 1);

    FormRegNewD* d = s.wizard();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Tabularix - Register new data form");
    auto* combo = control<QComboBox>(d, "Combo1");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Input");
    EXPECT_EQ(combo->itemText(2), "Notes");
    EXPECT_EQ(combo->currentText(), "Select WorkSheet");
    EXPECT_EQ(control<QLineEdit>(d, "Text10")->text(), "1");
    EXPECT_FALSE(control<QPushButton>(d, "Command1")->isEnabled());

    QWidget* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Sales.xlsx");
}

TEST(RegistrationWindow, TheWizardOpensWithTheKeysInTheDataNameAndARefusalGivesThemToTheBoxItRefuses)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    FormRegNewD* d = s.wizard();
    ASSERT_NE(d, nullptr);
    runEvents();
    EXPECT_EQ(QApplication::activeWindow(), d);
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(d, "Text1")) << "not on Next";

    struct Case {
        const char* name;
        QString dataName, worksheet, from;
        QString message;
        const char* refused;
    };
    const Case cases[] = {
        {"no data name", "", "Input", "B2", "Please fill required fields.", "Text1"},
        {"no first cell", "Sales", "Input", "", "Please fill required fields.", "Text2"},
        {"no worksheet chosen", "Sales", "Select WorkSheet", "B2", "Please select WorkSheet name", "Combo1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.fillPage(c.dataName, c.worksheet, c.from);
        // Enter from a box far from the one refused.
        QLineEdit* elsewhere = control<QLineEdit>(d, "Text9_2");
        elsewhere->setFocus();
        s.dialogs().answer(platform::Answer::Ok);
        QTest::keyClick(elsewhere, Qt::Key_Return);
        runEvents();
        EXPECT_EQ(s.dialogs().shown().back().text, c.message);
        QWidget* refused = d->findChild<QWidget*>(c.refused);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == refused || refused->isAncestorOf(focus))
            << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    }
}

TEST(RegistrationWindow, EveryPageChangeGivesTheKeysToTheDataNameOfThePageShown)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    FormRegNewD* d = s.wizard();
    ASSERT_NE(d, nullptr);
    runEvents();

    // Each change starts with the keys in a box far from the Data Name, where what is typed next
    // would land unseen in the page shown.
    struct Case {
        const char* name;
        QString dataName; // filled, with the worksheet and the data block, before the change; "": none
        const char* in;
        const char* button; // nullptr: Return in `in`
        const char* page;   // the Data No. shown after it
    };
    const Case cases[] = {
        {"Return in the Y Parameter1 to box", "Sales", "Text9_0", nullptr, "2"},
        {"Return on the next page", "Costs", "Text3", nullptr, "3"},
        {"Prev", "", "Text9_2", "Command1", "2"},
        {"Prev to the first page", "", "Text8_1", "Command1", "1"},
        {"Next to a page entered before", "", "Text5_0", "Command2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.dataName.isEmpty())
            s.fillPage(c.dataName, "Input", "B2");
        control<QLineEdit>(d, c.in)->setFocus();
        if (c.button == nullptr)
            QTest::keyClick(control<QLineEdit>(d, c.in), Qt::Key_Return);
        else
            click(d, c.button);
        runEvents();
        EXPECT_EQ(control<QLineEdit>(d, "Text10")->text(), c.page);
        EXPECT_EQ(QApplication::activeWindow(), d);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, control<QLineEdit>(d, "Text1"))
            << "the keys are in " << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    }
    EXPECT_TRUE(s.dialogs().allAnswered());
}

TEST(RegistrationWindow, ACancelledBrowseDoesNothing)
{
    Session s;
    s.open();
    s.browse("");
    EXPECT_EQ(s.wizard(), nullptr);
    EXPECT_TRUE(s.library().catalogue().forms().empty());
    EXPECT_TRUE(s.window->isVisible());
}

TEST(RegistrationWindow, FinishWritesThePagesAndClosesTheWizardTheViewerAndTheWindow)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    QSignalSpy closed(&s.module.handshake, &RegistrationHandshake::closed);

    s.fillPage("Sales", "Input", "B2", "D3");
    testing::fillWizardLabel(s.wizard(), testing::LabelAxis::X, "Month", "B1", "D1");
    click(s.wizard(), "Command2");
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text10")->text(), "2");
    EXPECT_EQ(control<QComboBox>(s.wizard(), "Combo1")->currentText(), "Input");
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text4_0")->text(), "");
    s.fillPage("Totals", "Summary", "A1");
    click(s.wizard(), "Command3");
    runEvents();

    const std::vector<library::DataArea> areas = s.dataAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].dataName, "Sales");
    EXPECT_EQ(areas[0].dataAreaTo, "D3");
    EXPECT_EQ(areas[0].parameter(library::Parameter::X1).to, "D1");
    EXPECT_EQ(areas[1].dataAreaWs, "Summary");
    EXPECT_EQ(areas[1].dataAreaTo, std::nullopt);
    EXPECT_TRUE(s.datafile().exists());
    EXPECT_TRUE(s.module.handshake.blnRegFinished);
    EXPECT_TRUE(s.module.handshake.blnRegClosed);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(s.window, nullptr);
    EXPECT_EQ(openViewer(), nullptr);
}

TEST(RegistrationWindow, NextOnAnIncompletePageSaysWhatIsMissing)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    s.fillPage("Sales", "Select WorkSheet", "B2");
    s.dialogs().answer(Answer::Ok);
    click(s.wizard(), "Command2");
    ASSERT_EQ(s.dialogs().shown().size(), 2u);
    EXPECT_EQ(s.dialogs().shown()[1].text, "Please select WorkSheet name");
    EXPECT_EQ(s.dialogs().shown()[1].icon, platform::Icon::Exclamation);
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text10")->text(), "1");
}

TEST(RegistrationWindow, AReferencePastTheLastRowIsRefusedWithTheFocusBackInItsBox)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    const std::size_t before = s.dialogs().shown().size();
    // Next on the data block's last cell, then Finish and Prev on a label cell of the next page.
    s.fillPage("Sales", "Input", "B2", "K100001");
    s.dialogs().answer(Answer::Ok);
    click(s.wizard(), "Command2");
    ASSERT_EQ(s.dialogs().shown().size(), before + 1);
    EXPECT_EQ(s.dialogs().shown().back().text,
              "Data Area to \"K100001\" lies past row 32767: data areas and their labels can use rows 1 to 32767 "
              "only.");
    EXPECT_EQ(s.dialogs().shown().back().icon, platform::Icon::Exclamation);
    EXPECT_EQ(s.wizard()->focusWidget(), control<QLineEdit>(s.wizard(), "Text3"));
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text10")->text(), "1");

    s.fillPage("Sales", "Input", "B2", "K10");
    click(s.wizard(), "Command2");
    s.fillPage("Totals", "Input", "B2", "K10");
    testing::fillWizardLabel(s.wizard(), testing::LabelAxis::Y, "Month", "A2", "A40000");
    for (const char* button : {"Command3", "Command1"}) {
        SCOPED_TRACE(button);
        s.dialogs().answer(Answer::Ok);
        control<QLineEdit>(s.wizard(), "Text1")->setFocus(); // the focus elsewhere
        click(s.wizard(), button);
        EXPECT_TRUE(s.dialogs().shown().back().text.startsWith("Y Parameter1 to \"A40000\" lies past row 32767"));
        EXPECT_EQ(s.wizard()->focusWidget(), control<QLineEdit>(s.wizard(), "Text9_0"));
        EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text10")->text(), "2");
    }
    EXPECT_TRUE(s.dataAreas().empty());
    EXPECT_FALSE(s.module.handshake.blnRegFinished);
}

TEST(RegistrationWindow, ClosingTheWizardWithoutFinishTakesTheRegistrationBack)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    s.fillPage("Sales", "Input", "B2");
    click(s.wizard(), "Command2");
    s.dialogs().answer(Answer::Yes);
    s.wizard()->close();
    runEvents();

    EXPECT_EQ(s.dialogs().shown().back().text, FormRegNewD::closeQuestion);
    EXPECT_EQ(s.countRegistrations(), 0);
    EXPECT_TRUE(QFile::exists(s.library().paths().formCopy("Sales.xlsx")));
    EXPECT_FALSE(s.datafile().exists());
    EXPECT_FALSE(s.module.handshake.blnRegFinished);
    EXPECT_TRUE(s.module.handshake.blnRegClosed);
    EXPECT_EQ(s.window, nullptr);
    EXPECT_EQ(openViewer(), nullptr);
}

TEST(RegistrationWindow, EnterGoesToTheNextPageAndEscapeAsksBeforeDroppingThePages)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    FormRegNewD* d = s.wizard();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(control<QPushButton>(d, "Command2")->isDefault());
    s.fillPage("Sales", "Input", "B2");
    QTest::keyClick(control<QLineEdit>(d, "Text2"), Qt::Key_Return);
    runEvents();
    EXPECT_EQ(control<QLineEdit>(d, "Text10")->text(), "2") << "Enter is Next";

    s.dialogs().answer(Answer::No);
    QTest::keyClick(control<QLineEdit>(d, "Text1"), Qt::Key_Escape);
    runEvents();
    ASSERT_EQ(s.wizard(), d) << "No keeps the wizard with its pages";
    EXPECT_EQ(s.dialogs().shown().back().text, FormRegNewD::closeQuestion);
    EXPECT_EQ(s.dialogs().shown().back().buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(s.countRegistrations(), 1);

    s.dialogs().answer(Answer::Yes);
    QTest::keyClick(control<QLineEdit>(d, "Text1"), Qt::Key_Escape);
    runEvents();
    EXPECT_EQ(s.window, nullptr);
    EXPECT_EQ(s.countRegistrations(), 0);
}

TEST(RegistrationWindow, EscapeInAWizardWithNothingEnteredClosesWithoutAQuestion)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    ASSERT_NE(s.wizard(), nullptr);
    QTest::keyClick(control<QLineEdit>(s.wizard(), "Text1"), Qt::Key_Escape);
    runEvents();
    EXPECT_EQ(s.window, nullptr);
    EXPECT_EQ(s.dialogs().shown().size(), 1u) << "the file chooser only";
}

TEST(RegistrationWindow, TheWizardIsSizedToItsPageAndStandsBesideTheViewer)
{
    for (QScreen* screen : {largeScreen(), wideScreen(), smallScreen()}) {
        SCOPED_TRACE(screen->name().toStdString());
        Session s;
        s.open(0, screen);
        // Where a window manager puts a new window: in the middle of the screen, over the viewer-to-be.
        s.window->move(screen->availableGeometry().center() - s.window->rect().center());
        s.browse(s.userWorkbook("Sales.xlsx"));
        FormRegNewD* d = s.wizard();
        ASSERT_NE(d, nullptr);
        QWidget* viewer = openViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(QApplication::activeWindow(), d);
        EXPECT_EQ(d->screen(), screen);
        EXPECT_EQ(d->width(), std::max(d->sizeHint().width(), platform::titleWidth(d))) << "as wide as its page";
        EXPECT_LE(d->width(), 700);
        EXPECT_TRUE(frameWithinScreen(d));
        EXPECT_TRUE(labelsWhole(d));
        for (const QLineEdit* box : d->findChildren<QLineEdit*>()) {
            if (!box->isVisible() || box->parentWidget()->inherits("QComboBox"))
                continue;
            const QRect place(box->mapTo(d, QPoint(0, 0)), box->size());
            EXPECT_TRUE(d->rect().contains(place)) << box->objectName().toStdString() << " is cut at the window's edge";
        }
        EXPECT_TRUE(frameWithinScreen(viewer));
        ASSERT_NE(s.window, nullptr);
        EXPECT_FALSE(s.window->isVisible() && s.window->frameGeometry().intersects(viewer->frameGeometry()))
            << "the registration window covers the viewer's title bar and first columns";
        EXPECT_LT(viewer->frameGeometry().left(), d->frameGeometry().left()) << "the viewer on the left";
        if (screen == largeScreen()) {
            EXPECT_FALSE(viewer->frameGeometry().intersects(d->frameGeometry())) << "side by side";
        } else {
            EXPECT_GE(d->frameGeometry().left() - viewer->frameGeometry().left(), viewer->width() / 2 - 8)
                << "the viewer's first columns stay in view";
        }
    }
}

TEST(RegistrationWindow, AMainWindowThatGoesWhileTheWizardIsOpenTakesTheRegistrationBack)
{
    Session s;
    auto mainWindow = std::make_unique<QWidget>();
    auto* form = new FormRegNew(s.module, s.services(), mainWindow.get());
    form->show();
    s.dialogs().answerFile(s.userWorkbook("Sales.xlsx"));
    click(form, "Command1");
    runEvents();
    ASSERT_NE(form->findChild<FormRegNewD*>("FormRegNewD"), nullptr);
    s.module.handshake.blnRegClosed = false; // as if a way in waited
    QSignalSpy closed(&s.module.handshake, &RegistrationHandshake::closed);

    mainWindow.reset();
    runEvents();

    EXPECT_EQ(s.countRegistrations(), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(s.module.handshake.blnRegFinished);
    EXPECT_EQ(openViewer(), nullptr);
}

TEST(RegistrationWindow, TheOverwriteQuestionDecidesWhetherTheWizardOpens)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(platform::toString(answer).toStdString());
        Session s;
        const std::int64_t oldId = s.library().catalogue().addRegistration("Sales.xlsx", QDateTime::currentDateTime());
        s.open();
        s.dialogs().answerFile(s.userWorkbook("Sales.xlsx"));
        s.dialogs().answer(answer);
        click(s.window, "Command1");
        runEvents();

        EXPECT_EQ(s.dialogs().shown().at(1).text, "The file is already registered. Overwrite?");
        EXPECT_EQ(s.wizard() != nullptr, answer == Answer::Yes);
        EXPECT_EQ(s.library().catalogue().firstRegistrationId("Sales.xlsx") == oldId, answer == Answer::No);
        ASSERT_NE(s.window, nullptr);
        // No leaves the window open for another choice; Yes hides it beside the wizard.
        EXPECT_EQ(s.window->isVisible(), answer == Answer::No);
    }
}

TEST(RegistrationWindow, FinishOverAnExistingDatafileReplacesItOnYes)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    s.datafileWithOneImport();
    s.fillPage("Sales", "Input", "B2");
    s.dialogs().answer(Answer::Yes);
    click(s.wizard(), "Command3");
    runEvents();

    EXPECT_EQ(s.dialogs().shown().back().text,
              "There is a datafile in \\Database folder already. Replace by new blank database file?");
    EXPECT_TRUE(s.datafile().imports().empty());
    EXPECT_EQ(s.dataAreas().size(), 1u);
    EXPECT_TRUE(s.module.handshake.blnRegFinished);
    EXPECT_EQ(s.window, nullptr);
}

TEST(RegistrationWindow, FinishOverAnExistingDatafileKeepsTheWizardOpenOnNo)
{
    Session s;
    s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    s.datafileWithOneImport();
    s.fillPage("Sales", "Input", "B2");
    s.dialogs().answer(Answer::No);
    click(s.wizard(), "Command3");
    runEvents();

    ASSERT_NE(s.wizard(), nullptr);
    EXPECT_TRUE(s.wizard()->isVisible());
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text1")->text(), "Sales");
    EXPECT_EQ(control<QLineEdit>(s.wizard(), "Text10")->text(), "1");
    EXPECT_TRUE(s.dataAreas().empty());
    EXPECT_EQ(s.datafile().imports().size(), 1u);
    EXPECT_FALSE(s.module.handshake.blnRegFinished);
    EXPECT_NE(openViewer(), nullptr);
}

TEST(RegistrationWindow, ADropRegistersTheFirstDroppedWorkbookAndShowsItsPath)
{
    for (const bool onPathBox : {false, true}) {
        SCOPED_TRACE(onPathBox ? "on the path box" : "on the window");
        Session s;
        FormRegNew* form = s.open();
        const QString first = s.userWorkbook("Sales.xlsx");
        const QString second = s.userWorkbook("Many.xlsx");
        QWidget* target = onPathBox ? static_cast<QWidget*>(control<QLineEdit>(form, "Text1")) : form;
        dropFiles(target, {first, second});
        runEvents();

        EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), first);
        EXPECT_EQ(s.module.strRegFileName, "Sales.xlsx");
        EXPECT_EQ(s.library().catalogue().countRegistrations("Many.xlsx"), 0);
        EXPECT_NE(s.wizard(), nullptr);
    }
}

TEST(RegistrationWindow, ARequestRegistersTheHandedWorkbookByItself)
{
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "left unfinished");
        Session s;
        s.module.handshake.blnRegFinished = !finish; // what an earlier registration left
        const QString path = s.userWorkbook("Sales.xlsx");
        s.request(path);

        s.waitForRegistration([&] {
            FormRegNew* form = s.open();
            runEvents();
            EXPECT_EQ(s.module.handshake.strRegFilePath, "");
            EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), path);
            EXPECT_FALSE(s.module.handshake.blnRegFinished);
            ASSERT_NE(s.wizard(), nullptr);
            if (finish) {
                s.fillPage("Sales", "Input", "B2", "D3");
                click(s.wizard(), "Command3");
            } else {
                s.wizard()->close();
            }
        });

        EXPECT_TRUE(s.module.handshake.blnRegClosed);
        EXPECT_EQ(s.module.handshake.blnRegFinished, finish);
        EXPECT_EQ(s.countRegistrations(), finish ? 1 : 0);
        EXPECT_EQ(s.window, nullptr);
    }
}

TEST(RegistrationWindow, ARequestThatOpensNoWizardStillReleasesTheWayInUnfinished)
{
    struct Case {
        const char* name;
        QString asName;               // the handed workbook's file name
        bool registered;              // Sales.xlsx is registered already
        std::optional<Answer> answer; // the answer to the one message expected
        bool closeAtOnce;             // the user closes the window before its timer fires
        bool menuWindow;              // a registration window from the menu is open already
    };
    const Case cases[] = {
        {"a file that is not a workbook", "Sales.xls", false, Answer::Ok, false, false},
        {"No to the overwrite question", "Sales.xlsx", true, Answer::No, false, false},
        {"the window closed before its timer", "Sales.xlsx", false, std::nullopt, true, false},
        {"a window open from the menu already: the user is told", "Sales.xlsx", false, Answer::Ok, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.module.handshake.blnRegFinished = true; // an earlier registration of this run was finished
        if (c.registered)
            s.library().catalogue().addRegistration("Sales.xlsx", QDateTime::currentDateTime());
        if (c.answer)
            s.dialogs().answer(*c.answer);
        QPointer<FormRegNew> menuWindow;
        if (c.menuWindow)
            menuWindow = s.open();
        s.request(s.userWorkbook("Sales.xlsx", c.asName));
        QSignalSpy closed(&s.module.handshake, &RegistrationHandshake::closed);

        QPointer<FormRegNew> requested;
        s.waitForRegistration([&] {
            requested = s.open(c.closeAtOnce ? 60'000 : 0);
            if (c.closeAtOnce)
                requested->close();
        });

        EXPECT_TRUE(s.module.handshake.blnRegClosed);
        EXPECT_FALSE(s.module.handshake.blnRegFinished);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(requested, nullptr);
        EXPECT_TRUE(s.dialogs().allAnswered());
        EXPECT_EQ(s.countRegistrations(), c.registered ? 1 : 0);
        if (c.menuWindow) {
            ASSERT_NE(menuWindow, nullptr);
            EXPECT_TRUE(menuWindow->isVisible());
            EXPECT_EQ(menuWindow->findChild<FormRegNewD*>(), nullptr);
        }
    }
}

TEST(RegistrationWindow, ARequestWhileAWizardIsOpenBesideItsHiddenWindowIsToldAndLeavesThatWizardAlone)
{
    Session s;
    FormRegNew* menuWindow = s.open();
    s.browse(s.userWorkbook("Sales.xlsx"));
    FormRegNewD* d = s.wizard();
    ASSERT_NE(d, nullptr);
    const QString path = s.userWorkbook("filled/Sales.xlsx", "Sales.xlsx");
    s.request(path);
    s.dialogs().answer(Answer::Ok);
    s.waitForRegistration([&] { s.open(); });

    EXPECT_EQ(s.dialogs().shown().back().text, FormRegNew::registrationOpenMessage(path));
    EXPECT_FALSE(s.module.handshake.blnRegFinished);
    s.window = menuWindow;
    EXPECT_FALSE(menuWindow->isVisible());
    EXPECT_EQ(s.wizard(), d) << "the wizard open goes on";
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(s.countRegistrations(), 1);
}

TEST(RegistrationWindow, AMenuWindowOpenedWhileARequestWaitsForItsTimerLeavesTheWayInWaiting)
{
    Session s;
    const QString path = s.userWorkbook("Sales.xlsx");
    s.request(path);

    s.waitForRegistration([&] {
        FormRegNew* requested = s.open(60'000);
        // The user opens the registration from the menu before the request's timer fires: that
        // window stands aside, and the request is still the one the way in waits for.
        s.module.handshake.blnRegFromImport = false;
        QPointer<FormRegNew> menuWindow = s.open();
        runEvents();
        EXPECT_EQ(menuWindow, nullptr);
        EXPECT_FALSE(s.module.handshake.blnRegClosed);

        s.window = requested;
        control<QTimer>(requested, "Timer1")->setInterval(0);
        runEvents();
        ASSERT_NE(s.wizard(), nullptr);
        s.fillPage("Sales", "Input", "B2", "D3");
        click(s.wizard(), "Command3");
    });

    EXPECT_TRUE(s.module.handshake.blnRegClosed);
    EXPECT_TRUE(s.module.handshake.blnRegFinished);
    EXPECT_EQ(s.countRegistrations(), 1);
}

} // namespace
} // namespace encoder
