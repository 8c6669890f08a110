// The report-form registration window as a user meets it, with scripted dialogs: Browse, drops,
// the overwrite question, refused files, the sheet lists of the wizard it opens and the close of
// that wizard without Finish.
#include "platform/ui/WindowKeys.h"
#include "reporter/definition/FormRegNewRep.h"
#include "reporter/definition/FormRepDetail.h"
#include "tests/reporter/definition/definition_support.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace reporter {
namespace {

using platform::Answer;
using testing::at;
using testing::TestLibrary;

QWidget* openViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "objExcelForm" && window->isVisible())
            return window;
    return nullptr;
}

QStringList items(QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

class RegistrationWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window)
            window->close();
        runEvents();
        EXPECT_TRUE(dialogs.allAnswered());
    }

    FormRegNewRep* open()
    {
        window = new FormRegNewRep(library.module, dialogs, nullptr, [this] { return now; });
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }

    void browse(const QString& file)
    {
        dialogs.answerFile(file);
        click(window, "Command1");
        runEvents();
    }

    // Closes the wizard with its close button, as a user who gives up does.
    void closeWizard()
    {
        ASSERT_TRUE(window->wizard());
        window->wizard()->close();
        runEvents();
    }

    std::vector<std::pair<QString, std::int64_t>> reportList() const
    {
        std::vector<std::pair<QString, std::int64_t>> list;
        for (const RegisteredReport& report : library.module.reports)
            list.emplace_back(report.strFile, report.intID);
        return list;
    }

    TestLibrary library;
    ScriptedDialogsForTest dialogs;
    QDateTime now = at("2026-04-01 10:30:00");
    QPointer<FormRegNewRep> window;
};

TEST_F(RegistrationWindow, BrowseRegistersCopiesAndOpensTheWizardBesideTheViewer)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Tabularix - Register new report form");
    browse(library.userFile("Report.xlsx"));

    EXPECT_EQ(window->findChild<QLineEdit*>("Text1")->text(), library.userFile("Report.xlsx"));
    const std::optional<std::int64_t> id = library.catalogue().newestId("Report.xlsx");
    ASSERT_TRUE(id);
    EXPECT_EQ(reportList(), (std::vector<std::pair<QString, std::int64_t>>{{"Report.xlsx", *id}}));
    EXPECT_EQ(fileBytes(library.paths().reportForm("Report.xlsx")), fileBytes(testing::fixture("Report.xlsx")));
    {
        platform::Database db(library.catalogue().file());
        auto row = db.prepare("SELECT [Date], [Time] FROM [Form]");
        ASSERT_TRUE(row.step());
        EXPECT_EQ(row.text(0), "2026/04/01");
        EXPECT_EQ(row.text(1), "10:30:00");
    }
    FormRepDetail* wizard = window->wizard();
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->windowTitle(), "Tabularix - Register new report form");
    EXPECT_EQ(items(wizard->findChild<QComboBox*>("Combo9")), (QStringList{"Summary", "Detail", "Notes"}));
    EXPECT_EQ(items(wizard->findChild<QComboBox*>("Combo10")), (QStringList{"Summary", "Detail", "Notes"}));
    EXPECT_NE(openViewer(), nullptr);

    // Closed without Finish: the report stays registered without entries, its template stays.
    closeWizard();
    EXPECT_FALSE(window);
    EXPECT_EQ(openViewer(), nullptr);
    EXPECT_EQ(library.catalogue().newestId("Report.xlsx"), id);
    EXPECT_TRUE(library.catalogue().readDefinition(*id).areas.empty());
    EXPECT_TRUE(QFile::exists(library.paths().reportForm("Report.xlsx")));
}

TEST_F(RegistrationWindow, TheWizardTakesTheKeysAndStandsBesideTheViewerOnTheScreen)
{
    for (QScreen* screen : {smallScreen(), wideScreen(), largeScreen()}) {
        SCOPED_TRACE(screen->name().toStdString());
        const FrameWhenShown wizardShown("FormRepDetail");
        const FrameWhenShown viewerShown("objExcelForm");
        window = new FormRegNewRep(library.module, dialogs, nullptr, [this] { return now; });
        window->setAttribute(Qt::WA_DeleteOnClose);
        putOn(window, screen);
        window->show();
        window->activateWindow();
        runEvents();
        EXPECT_TRUE(window->findChild<QPushButton*>("Command1")->isDefault()) << "Enter browses";
        EXPECT_GE(window->width(), platform::titleWidth(window));

        dialogs.answerFile(library.userFile("Report.xlsx"));
        if (screen != smallScreen())
            dialogs.answer(Answer::Yes); // a later registration of the same file overwrites
        click(window, "Command1");
        runEvents();
        FormRepDetail* wizard = window->wizard();
        ASSERT_TRUE(wizard);
        EXPECT_EQ(QApplication::activeWindow(), wizard) << "the wizard has the keys after Browse";
        // The chooser's closing gives the focus back to the registration window.
        window->activateWindow();
        runEvents();
        EXPECT_EQ(QApplication::activeWindow(), wizard);

        QWidget* viewer = openViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->screen(), screen);
        EXPECT_TRUE(frameWithinScreen(viewer));
        EXPECT_TRUE(frameWithinScreen(wizard));
        EXPECT_LT(viewer->frameGeometry().left(), wizard->frameGeometry().left()) << "the row numbers stay in view";
        EXPECT_TRUE(placedBeforeShown(wizardShown, wizard));
        EXPECT_TRUE(placedBeforeShown(viewerShown, viewer));
        EXPECT_FALSE(window->isVisible()) << "the registration window leaves the viewer's title bar free";
        if (screen == largeScreen()) {
            EXPECT_FALSE(viewer->frameGeometry().intersects(wizard->frameGeometry())) << "side by side";
        }
        closeWizard();
        EXPECT_FALSE(window);
    }
}

TEST_F(RegistrationWindow, ACancelledBrowseRegistersNothing)
{
    open();
    dialogs.answerFile(library.userFile("Report.xlsx", "Legacy.xls")); // refused first
    dialogs.answer(Answer::Ok);
    click(window, "Command1");
    runEvents();
    browse("");
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_TRUE(library.catalogue().reports().empty());
    EXPECT_TRUE(QDir(library.paths().reportFormsFolder()).isEmpty());
    EXPECT_FALSE(window->wizard());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RegistrationWindow, RefusedFilesLeaveTheLibraryAsItWas)
{
    const struct {
        const char* name;
        QString file;
        QString message;
    } cases[] = {
        {"a legacy workbook", library.userFile("Report.xlsx", "Old.xls"),
         "cannot be registered as a report form: it is not an Excel workbook (.xlsx or .xlsm). Please save it as an "
         ".xlsx workbook first."},
        {"a text file", library.userFile("make_fixtures.py"), "it is not an Excel workbook"},
        {"a workbook that cannot be read", library.userFile("make_fixtures.py", "Broken.xlsx"),
         "cannot be registered as a report form:"},
        {"a name with a comma", library.userFile("Report.xlsx", "Sales, North.xlsx"),
         "cannot name a report: please rename the file without \"/\", \"..\", commas or line breaks."},
        {"a name with two dots", library.userFile("Report.xlsx", "Sales..xlsx"), "cannot name a report"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = dialogs.shown().size();
        dialogs.answerFile(c.file);
        dialogs.answer(Answer::Ok);
        click(window, "Command1");
        runEvents();
        ASSERT_EQ(dialogs.shown().size(), before + 2) << "the chooser and one message";
        EXPECT_TRUE(dialogs.shown().back().text.contains(c.message)) << dialogs.shown().back().text.toStdString();
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
    }
    EXPECT_TRUE(library.catalogue().reports().empty());
    EXPECT_TRUE(QDir(library.paths().reportFormsFolder()).isEmpty());
    EXPECT_FALSE(window->wizard());
}

TEST_F(RegistrationWindow, ADropOnTheBoxOrTheWindowRegistersItsFirstFile)
{
    for (const bool onBox : {true, false}) {
        SCOPED_TRACE(onBox ? "on Text1" : "on the window");
        TestLibrary own;
        window = new FormRegNewRep(own.module, dialogs);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QWidget* target = onBox ? static_cast<QWidget*>(window->findChild<QLineEdit*>("Text1")) : window.data();
        dropFiles(target, {library.userFile("Chart.xlsx"), library.userFile("Report.xlsx")});
        runEvents();
        EXPECT_EQ(window->findChild<QLineEdit*>("Text1")->text(), library.userFile("Chart.xlsx"));
        ASSERT_EQ(own.module.reports.size(), 1u);
        EXPECT_EQ(own.module.reports[0].strFile, "Chart.xlsx");
        ASSERT_TRUE(window->wizard());
        EXPECT_EQ(items(window->wizard()->findChild<QComboBox*>("Combo9")), (QStringList{"Data", "Chart1", "Notes"}))
            << "chart sheets are listed in tab order";
        closeWizard();
    }
}

TEST_F(RegistrationWindow, OverwriteNoChangesNothingAndYesReplacesRowAndTemplate)
{
    const std::int64_t old = library.catalogue().addForm("Report.xlsx", at("2026-03-01 08:00:00"));
    reloadReportList(library.module);
    writeFile(library.paths().reportForm("Report.xlsx"), "the old template");

    open();
    dialogs.answerFile(library.userFile("Twenty.xlsx", "Report.xlsx"));
    dialogs.answer(Answer::No);
    click(window, "Command1");
    runEvents();
    EXPECT_EQ(dialogs.shown().back().text, "The file is already registered. Overwrite?");
    EXPECT_EQ(dialogs.shown().back().buttons, platform::Buttons::YesNoDefaultNo) << "an overwrite is not the default";
    EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
    EXPECT_EQ(reportList(), (std::vector<std::pair<QString, std::int64_t>>{{"Report.xlsx", old}}));
    EXPECT_EQ(library.catalogue().reports().size(), 1u);
    EXPECT_EQ(fileBytes(library.paths().reportForm("Report.xlsx")), "the old template");
    EXPECT_FALSE(window->wizard());
    EXPECT_TRUE(window->isVisible()) << "another file may be chosen";

    dialogs.answerFile(library.userFile("Twenty.xlsx", "report.XLSX")); // the catalogue's spelling stays
    dialogs.answer(Answer::Yes);
    click(window, "Command1");
    runEvents();
    const std::optional<std::int64_t> renewed = library.catalogue().newestId("Report.xlsx");
    ASSERT_TRUE(renewed);
    EXPECT_GT(*renewed, old);
    EXPECT_EQ(reportList(), (std::vector<std::pair<QString, std::int64_t>>{{"Report.xlsx", *renewed}}));
    EXPECT_EQ(fileBytes(library.paths().reportForm("Report.xlsx")), fileBytes(testing::fixture("Twenty.xlsx")));
    ASSERT_TRUE(window->wizard());
    QStringList sixteen;
    for (int k = 1; k <= 16; ++k)
        sixteen << QString("S%1").arg(k);
    EXPECT_EQ(items(window->wizard()->findChild<QComboBox*>("Combo9")), sixteen) << "at most 16 sheets are listed";
    closeWizard();
}

TEST_F(RegistrationWindow, RegisteringTheTemplateInReportFormsLeavesItWhole)
{
    const QString copy = library.paths().reportForm("Report.xlsx");
    QFile::copy(testing::fixture("Report.xlsx"), copy);
    library.catalogue().addForm("Report.xlsx", at("2026-03-01 08:00:00"));
    open();
    dialogs.answerFile(copy);
    dialogs.answer(Answer::Yes);
    click(window, "Command1");
    runEvents();
    EXPECT_EQ(fileBytes(copy), fileBytes(testing::fixture("Report.xlsx")));
    EXPECT_EQ(library.catalogue().reports().size(), 1u);
    EXPECT_TRUE(window->wizard());
    closeWizard();
}

TEST_F(RegistrationWindow, AMissingCatalogueIsSaidAndNothingIsCopied)
{
    QFile::remove(library.paths().reportCatalogue());
    open();
    dialogs.answerFile(library.userFile("Report.xlsx"));
    dialogs.answer(Answer::Ok);
    click(window, "Command1");
    runEvents();
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[1].text.startsWith("The report form \"" + library.userFile("Report.xlsx") +
                                                   "\" could not be registered:"));
    EXPECT_FALSE(QFile::exists(library.paths().reportCatalogue()));
    EXPECT_TRUE(QDir(library.paths().reportFormsFolder()).isEmpty());
    EXPECT_FALSE(window->wizard());
}

} // namespace
} // namespace reporter
