// The manual report run: the report chooser, the period window over the run table, and the run from
// "Create report now" to the closing message, read back from the saved workbook.
#include "platform/ui/WindowKeys.h"
#include "reporter/app/Form1.h"
#include "reporter/app/Form11.h"
#include "reporter/app/Form12.h"
#include "reporter/core/ManualReporting.h"
#include "reporter/core/RegisteredReports.h"
#include "reporter/core/Services.h"
#include "tests/reporter/core/ReportTestSupport.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/LibreOffice.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace reporter::test {
namespace {

using platform::Answer;
using platform::Icon;

// ---- The report chooser's rules

Module1 withReports(std::vector<RegisteredReport> reports)
{
    // The data folder is a plain string. The tests that use this module compare the paths built
    // from it, so no such folder has to exist on disk.
    Module1 module;
    module.strDataLocation = "/srv/office/Tabularix_Data";
    module.reports = std::move(reports);
    return module;
}

// Entry names act as a terminated list. The empty name in fourth place ends it, so "Late.xlsx" is
// left out although it has an id of its own. The repeated "Sales.xlsx" must stay: dropping it
// would shift the positions, and a picked position is later used as an index into module.reports.
TEST(ChooserNames, AreTheRegisteredReportsInListOrderUpToTheFirstEmptyName)
{
    const Module1 module =
        withReports({{"Sales.xlsx", 4}, {"Costs.xlsx", 2}, {"Sales.xlsx", 9}, {"", 5}, {"Late.xlsx", 6}});
    EXPECT_EQ(chooserNames(module), (QStringList{"Sales.xlsx", "Costs.xlsx", "Sales.xlsx"}));
    EXPECT_TRUE(chooserNames(withReports({})).isEmpty());
}

// The picked position counts while the name at that position agrees with the text; otherwise the
// text alone decides, ignoring case and taking the first match. With "costs.xlsx" and position 2,
// entry 2 is "Sales.xlsx", so the search runs and gives 1. Position 7 lies beyond the three
// entries, so the search gives 0. An empty text chooses nothing, even with a valid position.
TEST(ChosenReport, IsThePickedEntryOrTheFirstNameThatMatchesTheText)
{
    const Module1 module = withReports({{"Sales.xlsx", 4}, {"Costs.xlsx", 2}, {"Sales.xlsx", 9}});
    const struct {
        const char* name;
        QString text;
        int picked;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"an empty text", "", 1, std::nullopt},
        {"the second of two equal names, picked", "Sales.xlsx", 2, 2},
        {"the first of two equal names, picked", "Sales.xlsx", 0, 0},
        {"a name typed without picking", "Costs.xlsx", -1, 1},
        {"a name typed in another case", "SALES.XLSX", -1, 0},
        {"a picked name edited afterwards", "costs.xlsx", 2, 1},
        {"an unknown name", "Stock.xlsx", -1, std::nullopt},
        {"a path", "../Sales.xlsx", -1, std::nullopt},
        {"a position beyond the list", "Sales.xlsx", 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenReport(module, c.text, c.picked), c.expected) << c.name;
}

TEST(ChosenRequest, NamesTheFormTheFolderTheFileAndTheId)
{
    // Both entries share a name, so the paths cannot tell them apart and only the id shows that
    // index 1 was used. 40000 is above 32767, the largest signed 16-bit value, so a narrowed id
    // would come back changed.
    const Module1 module = withReports({{"Sales.xlsx", 4}, {"Sales.xlsx", 40000}});
    const ReportRequest request = chosenRequest(module, 1);
    EXPECT_EQ(request.strReportFormPath, "/srv/office/Tabularix_Data/Report_Forms/Sales.xlsx");
    EXPECT_EQ(request.strReportFolder, "/srv/office/Tabularix_Data/Reports/Sales.xlsx");
    EXPECT_EQ(request.strReportFile, "Sales.xlsx");
    EXPECT_EQ(request.intReportID, 40000); // wider than the 16 bits of old
}

// ---- The period window's rules

DataEntry withPeriods(const char* sheet, const char* data, const char* x, const char* y)
{
    // The three periods are the parameters because they decide whether an entry is listed and
    // which of its cells can be edited; the other fields are fixed filler that the row texts are
    // compared with. Both "" and "NA" stand for no period.
    DataEntry e;
    e.strWorkSheet = sheet;
    e.strTargetArea_from = "B2";
    e.strTargetArea_to = "-";
    e.strDataName = "Qty";
    e.strDateQuery_Period = data;
    e.strParaX_Name = "-Parameter_X1-Region";
    e.strParaX_Period = x;
    e.strParaY_Name = "Day";
    e.strParaY_Period = y;
    return e;
}

TEST(PeriodTable, ListsTheEntriesWithAPeriodAndMarksOnlyTheirPeriodCells)
{
    std::vector<DataEntry> runTable = {
        withPeriods("none", "", "NA", ""),
        withPeriods("x only", "NA", "last week", ""),
        withPeriods("all NA", "NA", "NA", "NA"),
        withPeriods("data and y", "last month", "", "last day"),
    };
    const PeriodTable table(runTable);
    ASSERT_EQ(table.rows().size(), 2u);
    // A listed row remembers the index of its entry in the run table. Entries 0 and 2 have no
    // period and are skipped, so rows 0 and 1 belong to entries 1 and 3. Using the row number as
    // the entry index would edit the wrong entry.
    EXPECT_EQ(table.rows()[0].entry, 1u);
    EXPECT_EQ(table.rows()[1].entry, 3u);
    EXPECT_EQ(table.rows()[0].texts, (std::array<QString, 9>{"x only", "B2", "-", "Qty", "NA", "-Parameter_X1-Region",
                                                             "last week", "Day", ""}));
    // editable() counts rows from 1, with 0 as the header row, while rows() counts from 0. Row 1
    // is therefore "x only", where column 6 alone can be edited, and row 2 is "data and y", with
    // columns 4 and 8. Row 3, column 9 and column -1 lie outside the table and must give false
    // rather than read out of bounds.
    const struct {
        int row;
        int column;
        bool editable;
    } cells[] = {
        {1, 4, false}, {1, 6, true},  {1, 8, false}, {1, 0, false}, {2, 4, true},   {2, 6, false},
        {2, 8, true},  {0, 4, false}, {3, 4, false}, {2, 9, false}, {2, -1, false},
    };
    for (const auto& c : cells)
        EXPECT_EQ(table.editable(c.row, c.column), c.editable) << "row " << c.row << ", column " << c.column;
}

TEST(PeriodTable, AppliesAPeriodToTheEntryOfItsRowAndColumnOnly)
{
    std::vector<DataEntry> runTable = {
        withPeriods("none", "", "", ""),
        withPeriods("x only", "", "last week", ""),
        withPeriods("none", "", "", ""),
        withPeriods("all", "last month", "last day", "last 3 days"),
    };
    // The table works on the caller's vector and not on a copy: apply() writes through to
    // runTable, which the checks below read directly. The vector must therefore outlive the table
    // and must not be resized while the table is in use.
    PeriodTable table(runTable);
    EXPECT_TRUE(table.apply(1, 6, "last month"));
    EXPECT_TRUE(table.apply(2, 4, "NA"));
    EXPECT_TRUE(table.apply(2, 8, "last 31 days"));
    // A refused apply() returns false and changes nothing. Row 1 is entry 1, whose data period is
    // empty, so column 4 is closed to it; column 3 holds the data name and takes no period in any
    // row.
    EXPECT_FALSE(table.apply(1, 4, "last day")); // not a period of that entry
    EXPECT_FALSE(table.apply(2, 3, "last day")); // not a period column
    EXPECT_EQ(runTable[1].strParaX_Period, "last month");
    EXPECT_EQ(runTable[1].strDateQuery_Period, "");
    EXPECT_EQ(runTable[3].strDateQuery_Period, "NA");
    EXPECT_EQ(runTable[3].strParaX_Period, "last day");
    EXPECT_EQ(runTable[3].strParaY_Period, "last 31 days");
    EXPECT_EQ(runTable[0].strParaX_Period, "");
    EXPECT_EQ(runTable[2].strParaX_Period, "");
    // The row's displayed text follows the entry, so a grid filled from rows() agrees with what
    // the run will use.
    EXPECT_EQ(table.rows()[1].texts[4], "NA");
    // "NA" leaves the cell editable, so the period can be given back.
    EXPECT_TRUE(table.apply(2, 4, "last week"));
    EXPECT_EQ(runTable[3].strDateQuery_Period, "last week");
}

// List texts must match exactly, in case and in spacing. The bare "specific date" is replaced by
// the two dates handed in, while a text that already carries dates passes if both exist:
// 2004/02/29 is a leap day and is taken, 2005/02/30 is refused.
TEST(PeriodToApply, TakesTheListsPeriodsAndTheSpecificDatesAndRefusesOtherTexts)
{
    const QDate first(2005, 6, 1), last(2005, 6, 30);
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {"specific date", "specific date=2005/06/01:2005/06/30"},
        {"NA", "NA"},
        {"last day", "last day"},
        {"last 3 days", "last 3 days"},
        {"last 7 days", "last 7 days"},
        {"last 31 days", "last 31 days"},
        {"last week", "last week"},
        {"last month", "last month"},
        {"specific date=2004/02/01:2004/02/29", "specific date=2004/02/01:2004/02/29"},
        {"Last week", std::nullopt},
        {"last  week", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"specific date=2005/02/30:2005/03/01", std::nullopt},
        {"specific date=", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(periodToApply(c.text, first, last), c.expected) << c.text.toStdString();
    // The two dates are written in the order given, without sorting: a first date after the last
    // one stays in front.
    EXPECT_EQ(specificDatePeriod(QDate(2005, 12, 31), QDate(2005, 1, 2)), "specific date=2005/12/31:2005/01/02");
}

// ---- The report chooser's window

class ChooserWindow : public ::testing::Test {
protected:
    void open()
    {
        // Calling this again replaces the window, so a test can loop over several cases with a
        // fresh one each time. The combo pointer belongs to the window and is renewed with it; a
        // pointer kept from before the call would dangle.
        chooser = std::make_unique<Form12>(module, dialogs);
        chooser->show();
        combo = chooser->findChild<QComboBox*>("Combo1");
        ASSERT_NE(combo, nullptr);
    }

    // What "Next >>" chose; an empty request when nothing was.
    ReportRequest chosen() const { return chooser->chosen().value_or(ReportRequest{}); }

    // Members are destroyed in reverse order, so the window goes before the dialogs and the module
    // it was built with. Keep chooser declared after both.
    Module1 module = withReports({{"Sales.xlsx", 4}, {"Costs.xlsx", 2}, {"Sales.xlsx", 9}});
    ScriptedDialogsForTest dialogs;
    std::unique_ptr<Form12> chooser;
    QComboBox* combo = nullptr;
};

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

TEST_F(ChooserWindow, ShowsTheRegisteredReportsWithAnEmptyText)
{
    open();
    EXPECT_EQ(chooser->windowTitle(), "Tabularix - Manual reporting");
    EXPECT_EQ(chooser->findChild<QLabel*>("Label1")->text(), "Choose report name");
    EXPECT_EQ(chooser->findChild<QPushButton*>("Command1")->text(), "Next >>");
    EXPECT_EQ(chooser->findChild<QPushButton*>("Command2")->text(), "Cancel");
    EXPECT_EQ(items(combo), (QStringList{"Sales.xlsx", "Costs.xlsx", "Sales.xlsx"}));
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "");
}

TEST_F(ChooserWindow, NextWithAnEmptyOrUnknownNameAsksForAReportAndStaysOpen)
{
    // The same dialogs object serves all three rounds and keeps earlier messages, which is why the
    // checks look at the last one shown. The answer has to be scripted before the click, because
    // the message comes up while the click is being handled.
    for (const QString& text : {QString(), QStringLiteral("Stock.xlsx"), QStringLiteral("../Sales.xlsx")}) {
        SCOPED_TRACE(text.toStdString());
        open();
        combo->setEditText(text);
        dialogs.answer(Answer::Ok);
        click(chooser.get(), "Command1");
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.shown().back().text, "Please choose report file name.");
        EXPECT_EQ(dialogs.shown().back().icon, Icon::Exclamation);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_FALSE(chooser->chosen());
    }
}

// Position 2 is the second "Sales.xlsx", with id 9. Looking the report up by its name alone would
// find the first one, with id 4, and run the wrong report.
TEST_F(ChooserWindow, NextWithAPickedDuplicateSetsThatReportsId)
{
    open();
    combo->setCurrentIndex(2);
    click(chooser.get(), "Command1");
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chosen().strReportFile, "Sales.xlsx");
    EXPECT_EQ(chosen().intReportID, 9);
    EXPECT_EQ(chosen().strReportFormPath, "/srv/office/Tabularix_Data/Report_Forms/Sales.xlsx");
    EXPECT_EQ(chosen().strReportFolder, "/srv/office/Tabularix_Data/Reports/Sales.xlsx");
}

// The typed text is used to find the entry, and the request is then built from the entry itself.
// File and folder names thus keep the registered spelling, which matters on file systems that
// distinguish case.
TEST_F(ChooserWindow, ANameTypedInAnotherCaseTakesTheListsSpelling)
{
    open();
    combo->setEditText("COSTS.xlsx");
    click(chooser.get(), "Command1");
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    EXPECT_EQ(chosen().strReportFile, "Costs.xlsx");
    EXPECT_EQ(chosen().intReportID, 2);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ChooserWindow, EnterIsNextAndTheTitleIsWhole)
{
    open();
    // Return pressed in the combo box reaches the dialog's default button, so "Next >>" must be
    // that button for the key press below to accept the window.
    EXPECT_TRUE(chooser->findChild<QPushButton*>("Command1")->isDefault());
    EXPECT_GE(chooser->width(), platform::titleWidth(chooser.get()));
    combo->setEditText("Costs.xlsx");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    EXPECT_EQ(chosen().strReportFile, "Costs.xlsx");
}

TEST_F(ChooserWindow, CancelEscapeAndClosingChooseNothing)
{
    for (const char* how : {"Cancel", "Escape", "close box"}) {
        SCOPED_TRACE(how);
        open();
        // A report is picked first, so an empty result proves that leaving the window discards the
        // pick and not merely that nothing was selected.
        combo->setCurrentIndex(0);
        // The comparison goes through std::string because == on two char pointers would compare
        // addresses and not the texts.
        if (how == std::string("Cancel"))
            click(chooser.get(), "Command2");
        else if (how == std::string("Escape"))
            QTest::keyClick(combo, Qt::Key_Escape);
        else
            chooser->close();
        EXPECT_EQ(chooser->result(), QDialog::Rejected);
        EXPECT_FALSE(chooser->isVisible());
        EXPECT_FALSE(chooser->chosen());
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// ---- The period window

// Presses the mouse on a grid cell, as a user does (the release is the window's cue).
void clickCell(QTableWidget* grid, int tableRow, int column, Qt::MouseButton button = Qt::LeftButton)
{
    // Rows count from 0 here, without the header, unlike the rows of PeriodTable. visualRect()
    // gives viewport coordinates, so the click must go to the viewport and not to the grid widget,
    // whose origin is offset by the frame and headers.
    const QRect cell = grid->visualRect(grid->model()->index(tableRow, column));
    ASSERT_TRUE(cell.isValid()) << "row " << tableRow << ", column " << column;
    QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, cell.center());
}

// Picks a text from a combo box's list, as a user does.
void pick(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // setCurrentIndex() changes the text but does not emit activated(), which Qt sends for a
    // user's choice alone. It is emitted by hand so that whatever listens for a user's choice runs
    // too. The ASSERT leaves this helper but not the calling test.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class PeriodWindow : public ::testing::Test {
protected:
    void open()
    {
        // The pickers start at the date passed here, 15 June 2005. The events are run after
        // activation so that the window can take the focus before a test sends it keys.
        window = std::make_unique<Form11>(runTable, QDate(2005, 6, 15), dialogs);
        window->show();
        window->activateWindow();
        runEvents();
        grid = find<QTableWidget>("MSFlexGrid1");
        combo = find<QComboBox>("Combo1");
        text1 = find<QLineEdit>("Text1");
        apply = find<QPushButton>("Command1");
        from = find<QDateEdit>("DTPicker1");
        to = find<QDateEdit>("DTPicker2");
    }

    template <typename T> T* find(const char* name)
    {
        // A missing control is reported with its name, but null is still returned, so a caller
        // that uses the result at once will crash after the message.
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Whether the controls of the editing line are enabled, in the order Text1, Label1, Combo1, Apply,
    // Label2, DTPicker1, Label3, DTPicker2.
    std::vector<bool> editingEnabled()
    {
        // The states come back as one list so that a test compares the whole editing line at once.
        // The first four belong to the period itself and the last four to the specific dates,
        // which explains expected values such as four true followed by four false.
        return {text1->isEnabled(),
                find<QLabel>("Label1")->isEnabled(),
                combo->isEnabled(),
                apply->isEnabled(),
                find<QLabel>("Label2")->isEnabled(),
                from->isEnabled(),
                find<QLabel>("Label3")->isEnabled(),
                to->isEnabled()};
    }

    QStringList rowTexts(int tableRow) const
    {
        QStringList texts;
        for (int column = 0; column < grid->columnCount(); ++column) {
            // A cell without an item reads as an empty text. A blank row therefore equals
            // QStringList(9), nine empty strings, whether or not the window created items for it.
            const QTableWidgetItem* item = grid->item(tableRow, column);
            texts << (item != nullptr ? item->text() : QString());
        }
        return texts;
    }

    bool marked(int tableRow, int column) const
    {
        const QTableWidgetItem* item = grid->item(tableRow, column);
        // An editable cell is flagged twice, by a data role that code can read and by bold type
        // that the user sees. The check fails if the two disagree, and the role is what is
        // returned.
        const bool byRole = item != nullptr && item->data(Form11::editableRole).toBool();
        EXPECT_EQ(byRole, item != nullptr && item->font().bold()) << "row " << tableRow << ", column " << column;
        return byRole;
    }

    // Entries 0 and 2 have no period and are not listed, so grid row 0 is entry 1 and grid row 1
    // is entry 3. The tests below rely on this mapping when they click a grid row and then check
    // an element of runTable.
    std::vector<DataEntry> runTable = {
        withPeriods("Plain", "", "", ""),
        withPeriods("Plain", "NA", "last week", ""),
        withPeriods("Table", "", "NA", "NA"),
        withPeriods("Table", "last month", "", "last day"),
    };
    ScriptedDialogsForTest dialogs;
    std::unique_ptr<Form11> window;
    QTableWidget* grid = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* text1 = nullptr;
    QPushButton* apply = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
};

const std::vector<bool> allDisabled(8, false);

TEST_F(PeriodWindow, ListsTheEntriesWithAPeriodFollowedByNineEmptyRows)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Tabularix - Manual reporting");
    EXPECT_EQ(find<QLabel>("Label4")->text(), "Edit data coverage period");
    EXPECT_EQ(find<QLabel>("Label5")->text(),
              "After you change coverage period from the list above, push Finish button to make report.");
    QStringList headers;
    for (int column = 0; column < grid->columnCount(); ++column)
        headers << grid->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers, (QStringList{"WorkSheet", "from", "to", "DataName", "Data period", "X axis data",
                                    "X axis period", "Y axis data", "Y axis period"}));
    // Two listed entries plus nine blank rows. The blank rows belong to no entry, so a click on
    // one must not open the editing line.
    ASSERT_EQ(grid->rowCount(), 2 + 9);
    EXPECT_EQ(rowTexts(0),
              (QStringList{"Plain", "B2", "-", "Qty", "NA", "-Parameter_X1-Region", "last week", "Day", ""}));
    EXPECT_EQ(rowTexts(1),
              (QStringList{"Table", "B2", "-", "Qty", "last month", "-Parameter_X1-Region", "", "Day", "last day"}));
    EXPECT_EQ(rowTexts(2), QStringList(9));

    const struct {
        int row;
        int column;
        bool marked;
    } cells[] = {{0, 4, false}, {0, 6, true}, {0, 8, false}, {0, 3, false}, {1, 4, true}, {1, 6, false}, {1, 8, true}};
    for (const auto& c : cells)
        EXPECT_EQ(marked(c.row, c.column), c.marked) << "row " << c.row << ", column " << c.column;

    EXPECT_EQ(editingEnabled(), allDisabled);
    EXPECT_EQ(combo->currentText(), "NA");
    EXPECT_EQ(from->date(), QDate(2005, 6, 15));
    EXPECT_EQ(to->date(), QDate(2005, 6, 15));
}

TEST_F(PeriodWindow, ListsNothingWhenNoEntryHasAPeriod)
{
    // The run table has to be replaced before open(), because the window builds its rows when it
    // is constructed. "NA" and "" are mixed here to show that neither makes an entry count as
    // having a period.
    runTable = {withPeriods("Plain", "", "NA", ""), withPeriods("Plain", "NA", "", "NA")};
    open();
    EXPECT_EQ(grid->rowCount(), 9);
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_EQ(rowTexts(row), QStringList(9)) << row;
}

TEST_F(PeriodWindow, AClickOnACellThatCannotBeEditedShowsItsTextOnly)
{
    open();
    clickCell(grid, 0, 6);
    EXPECT_EQ(text1->text(), "last week");
    EXPECT_EQ(editingEnabled(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
    for (const auto& [row, column] : {std::pair{0, 4}, std::pair{0, 3}, std::pair{5, 4}}) {
        // The editable cell is clicked again before each case, so the editing line is known to be
        // open and the second click must be what closes it. Without this, all cases after the
        // first would pass with the line already disabled.
        clickCell(grid, 0, 6);
        clickCell(grid, row, column, Qt::RightButton); // any button
        EXPECT_EQ(text1->text(), rowTexts(row)[column]) << row << ", " << column;
        EXPECT_EQ(editingEnabled(), allDisabled) << row << ", " << column;
    }
}

TEST_F(PeriodWindow, ASpecificDateIsAppliedFromThePickers)
{
    open();
    clickCell(grid, 1, 4);
    EXPECT_EQ(text1->text(), "last month");
    // The date controls follow the chosen text: "last week" leaves them off, and "specific date"
    // switches on the remaining four, which makes all eight enabled.
    pick(combo, "last week");
    EXPECT_FALSE(from->isEnabled()); // only "specific date" needs dates
    pick(combo, "specific date");
    EXPECT_EQ(editingEnabled(), std::vector<bool>(8, true));
    from->setDate(QDate(2005, 6, 1));
    to->setDate(QDate(2005, 6, 30));
    click(window.get(), "Command1");
    EXPECT_EQ(grid->item(1, 4)->text(), "specific date=2005/06/01:2005/06/30");
    // The applied text, with its two full dates, is much longer than any period in the list, so
    // the column has to grow when it is written; a width set once for the list's texts would cut
    // it off.
    EXPECT_GT(grid->columnWidth(4), grid->fontMetrics().horizontalAdvance("specific date=2005/06/01:2005/06/30"))
        << "the \"Data period\" column shows its period whole";
    EXPECT_EQ(runTable[3].strDateQuery_Period, "specific date=2005/06/01:2005/06/30");
    EXPECT_EQ(editingEnabled(), allDisabled);
    EXPECT_TRUE(marked(1, 4)); // it can be changed again
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PeriodWindow, ApplyWritesTheEntryOfTheRowEvenWithUnlistedEntriesBetween)
{
    open();
    clickCell(grid, 0, 6);
    pick(combo, "last month");
    click(window.get(), "Command1");
    // Grid row 1 is entry 3, with the unlisted entry 2 between it and the first listed one. The
    // write must go through the entry index remembered for the row.
    clickCell(grid, 1, 8);
    pick(combo, "NA"); // no period for this run
    click(window.get(), "Command1");
    EXPECT_EQ(runTable[1].strParaX_Period, "last month");
    EXPECT_EQ(runTable[3].strParaY_Period, "NA");
    EXPECT_EQ(runTable[3].strParaX_Period, "");
    EXPECT_EQ(runTable[2].strParaY_Period, "NA");
    EXPECT_EQ(rowTexts(0)[6], "last month");
    EXPECT_EQ(rowTexts(1)[8], "NA");
    // The cell that now shows "NA" can still be changed.
    clickCell(grid, 1, 8);
    EXPECT_TRUE(apply->isEnabled());
}

// The highlighted cell is the one Apply changes, whether a click or the arrow keys moved it there.
TEST_F(PeriodWindow, TheArrowKeysChooseTheCellThatApplyChanges)
{
    // From row 0, column 6, Left goes to column 5, which holds a parameter name and closes the
    // editing line. Down then goes to row 1, and three times Right leads from column 5 to column
    // 8, the Y axis period. Text1 and the target of Apply must follow the current cell and not the
    // last click.
    open();
    clickCell(grid, 0, 6); // "last week"
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(text1->text(), "-Parameter_X1-Region");
    EXPECT_EQ(editingEnabled(), allDisabled) << "a cell that cannot be changed offers no change";
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right); // "last day", the Y axis period of the second row
    EXPECT_EQ(text1->text(), "last day");
    EXPECT_TRUE(apply->isEnabled());
    pick(combo, "last month");
    click(window.get(), "Command1");
    EXPECT_EQ(runTable[3].strParaY_Period, "last month");
    EXPECT_EQ(rowTexts(1)[8], "last month");
    EXPECT_EQ(runTable[1].strParaX_Period, "last week") << "the cell clicked before is left as it was";
    EXPECT_EQ(rowTexts(0)[6], "last week");
}

TEST_F(PeriodWindow, ATypedTextAfterSpecificDateIsAppliedWhenItIsAPeriod)
{
    open();
    clickCell(grid, 1, 4);
    pick(combo, "specific date");
    // The text in the box at the moment of Apply decides. The picker dates are ignored here,
    // because the text is no longer "specific date" even though the pickers are still enabled.
    combo->setEditText("last 31 days");
    EXPECT_TRUE(from->isEnabled()); // the pickers stay enabled until Apply
    click(window.get(), "Command1");
    EXPECT_EQ(runTable[3].strDateQuery_Period, "last 31 days");
    EXPECT_EQ(editingEnabled(), allDisabled);
}

TEST_F(PeriodWindow, ATypedTextThatIsNoPeriodIsRefusedWithTheList)
{
    open();
    clickCell(grid, 1, 4);
    combo->setEditText("Last week");
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command1");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "\"Last week\" is not a period. Please choose one of these: NA, last day, "
                                       "last 3 days, last 7 days, last 31 days, last week, last month, specific date.");
    EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation);
    // A refusal leaves both the entry and the grid as they were and keeps the editing line open,
    // so the two never show different periods.
    EXPECT_EQ(runTable[3].strDateQuery_Period, "last month");
    EXPECT_EQ(grid->item(1, 4)->text(), "last month");
    EXPECT_TRUE(apply->isEnabled()); // the user can correct it
}

TEST_F(PeriodWindow, ThePeriodsShowWholeAndEnterIsFinish)
{
    open();
    for (int column : {4, 6, 8})
        EXPECT_GT(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance("last month")) << column;
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_TRUE(find<QPushButton>("Command2")->isDefault());
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused auto-default
    // button takes over Return. Apply must have both properties off, or Return could press it in
    // place of Finish.
    EXPECT_FALSE(apply->isDefault() || apply->autoDefault());
    int finished = 0;
    QObject::connect(window.get(), &QDialog::finished, [&finished] { ++finished; });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(finished, 1);
}

// Types `text` into the period box over what it holds, as a user does: a click in the box puts the
// keys there, and the keys go to the widget that has them, the box itself and not its line edit.
void typePeriod(QComboBox* combo, const QString& text)
{
    // Selecting all makes the first key replace the old text. An editable combo box may complete
    // the text as it is typed, so the last check makes sure that the box ends up with exactly what
    // was sent.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), text);
    ASSERT_EQ(combo->currentText(), text);
}

TEST_F(PeriodWindow, ReturnInThePeriodBoxesAppliesWhatTheyHoldAndNeverFinishes)
{
    const QString notAPeriod = "\"3 days\" is not a period. Please choose one of these: NA, last day, last 3 days, "
                               "last 7 days, last 31 days, last week, last month, specific date.";
    const struct {
        const char* name;
        std::function<void()> steps; // ends with Return pressed in a box
        QString applied;             // the cell's period afterwards
        QString refusal;             // "" when nothing is refused
    } cases[] = {
        {"a listed period typed",
         [this] {
             typePeriod(combo, "last 3 days");
             pressKey(Qt::Key_Return);
         },
         "last 3 days", ""},
        {"a period picked, then Enter on the keypad",
         [this] {
             pick(combo, "last month");
             combo->setFocus();
             pressKey(Qt::Key_Enter, Qt::KeypadModifier);
         },
         "last month", ""},
        {"a period chosen in the open list with Return, then Return in the box",
         [this] {
             combo->setFocus();
             // Alt+Down opens the list as a popup. The first Return belongs to that popup and
             // merely puts the text into the box; the second, with the list closed, is the one
             // that applies. Were the first to apply as well, browsing the list would already
             // change the run.
             pressKey(Qt::Key_Down, Qt::AltModifier);
             ASSERT_NE(QApplication::activePopupWidget(), nullptr);
             combo->view()->setCurrentIndex(combo->model()->index(combo->findText("last 31 days"), 0));
             pressKey(Qt::Key_Return);
             EXPECT_EQ(combo->currentText(), "last 31 days");
             EXPECT_EQ(runTable[1].strParaX_Period, "last week") << "the list's Return only chooses";
             pressKey(Qt::Key_Return);
         },
         "last 31 days", ""},
        {"a text that is no period",
         [this] {
             dialogs.answer(Answer::Ok);
             typePeriod(combo, "3 days");
             pressKey(Qt::Key_Return);
         },
         "last week", notAPeriod},
        {"specific dates, Return in the second",
         [this] {
             pick(combo, "specific date");
             from->setDate(QDate(2005, 6, 1));
             to->setDate(QDate(2005, 6, 3));
             // Focus is put on the second picker so that Return is pressed outside the combo box.
             // The dates must be applied from there too, and the default Finish button must not
             // receive the key.
             to->setFocus();
             pressKey(Qt::Key_Return);
         },
         "specific date=2005/06/01:2005/06/03", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The run table outlives the window and still holds the previous case's period, so it is
        // reset before the new window is built from it. "last week" is also the value expected
        // when a text is refused.
        runTable[1].strParaX_Period = "last week";
        // Messages pile up over the cases, so each case is measured against the number shown
        // before it began.
        const std::size_t shownBefore = dialogs.shown().size();
        open();
        int finished = 0;
        QObject::connect(window.get(), &QDialog::finished, [&finished] { ++finished; });
        clickCell(grid, 0, 6);
        c.steps();
        EXPECT_EQ(finished, 0) << "the run waits for Finish";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(runTable[1].strParaX_Period, c.applied);
        EXPECT_EQ(grid->item(0, 6)->text(), c.applied) << "the grid shows the period that the run takes";
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(dialogs.shown().size(), shownBefore);
        } else {
            ASSERT_EQ(dialogs.shown().size(), shownBefore + 1);
            EXPECT_EQ(dialogs.shown().back().text, c.refusal);
        }
        // An accepted period closes the editing line and disables Apply; a refused one leaves it
        // enabled. The expected state therefore follows directly from whether a refusal text is
        // given.
        EXPECT_EQ(apply->isEnabled(), !c.refusal.isEmpty()) << "a refused text can be corrected";
    }
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(PeriodWindow, FinishAndClosingBothEndTheWindow)
{
    for (const bool finish : {true, false}) {
        open();
        int finished = 0;
        // Counting the signal, and not just testing for it, shows that neither way of leaving
        // reports the end twice, which would let a listener continue the run twice.
        QObject::connect(window.get(), &QDialog::finished, [&finished] { ++finished; });
        if (finish)
            click(window.get(), "Command2");
        else
            window->close();
        EXPECT_EQ(finished, 1) << (finish ? "Finish" : "closed");
        EXPECT_FALSE(window->isVisible());
    }
}

// ---- The manual run from the main window

// The sum of Qty in one cell, over the imports whose parameter X1 (a day) lies in `period`.
DataEntry periodEntry(std::int64_t dataNo, const QString& target, const char* period)
{
    // The day compared with the period is the parameter X1 given to the import's cell, not the
    // import time. At the fixture's date of 15 June 2005, "last 7 days" takes 2005/06/14 and
    // leaves out 2005/05/01, though both imports were made in June.
    DataEntry e = plainEntry(dataNo, target);
    e.strDataFunction = "SUM";
    e.strDateQuery_Data = "-Parameter_X1-Day";
    e.strDateQuery_Period = period;
    return e;
}

class ManualRun : public ReportLibrary {
protected:
    void SetUp() override
    {
        ReportLibrary::SetUp();
        // The environment is set before the main window is constructed, so the window starts with
        // a settings folder inside the test's own temporary directory.
        m_environment.set("TABULARIX_SETTINGS", m_dir.path() + "/settings");
        m_environment.set("TABULARIX_RESOURCES", QStringLiteral(TABULARIX_RESOURCE_DIR));
        form = std::make_unique<Form1>(module, services);
        // The handler for ending the program is replaced by an empty one, so the main window
        // cannot end the test process through it.
        form->setEndProgram([](int) {});
        form->show();
    }

    void TearDown() override
    {
        // The window goes first and the events are run afterwards, so that pending work is
        // finished before the final check. An answer left over means that a message the test
        // prepared for never appeared.
        form.reset();
        runEvents();
        EXPECT_TRUE(dialogs.allAnswered());
    }

    // Registers a report of the fixture's form with `entries` and reloads the report list.
    std::int64_t registerWith(const QString& file, const std::vector<DataEntry>& entries)
    {
        const std::int64_t id = registerReport(file);
        for (const DataEntry& e : entries)
            addEntry(id, e);
        // The chooser offers module.reports, not the database, so the list must be reloaded after
        // registering. Without it, the new report could not be found by its name.
        module.reports = loadRegisteredReports(location);
        return id;
    }

    // Both windows are found by object name among the main window's children. The tests read null
    // as closed and gone, so events must be run after closing, before asking.
    Form12* chooser() const { return form->findChild<Form12*>("Form12"); }
    Form11* periodWindow() const { return form->findChild<Form11*>("Form11"); }
    QWidget* viewer() const
    {
        // The viewer is looked for among all top-level windows. A hidden one does not count, so
        // null means that no report form is in view.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "objExcel" && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // "Create report now", then `file` chosen in the chooser.
    void createReport(const QString& file)
    {
        // The name is typed and not picked, so it goes through the search by text. The ASSERTs
        // leave this helper alone, so a test that needs the period window has to check for it
        // again afterwards.
        click(form.get(), "Command1");
        runEvents();
        Form12* shown = chooser();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(shown->isModal());
        shown->findChild<QComboBox*>("Combo1")->setEditText(file);
        click(shown, "Command1");
        runEvents();
    }

    void finish()
    {
        // Any messages that the rest of the run shows need their answers scripted before this
        // call, because the run goes on to its end while the events are handled here.
        Form11* shown = periodWindow();
        ASSERT_NE(shown, nullptr);
        click(shown, "Command2");
        runEvents();
    }

    QTableWidget* periodGrid() const { return periodWindow()->findChild<QTableWidget*>("MSFlexGrid1"); }

    bool scheduledReportsWait() { return form->scheduledJobs().manualRunInProgress(); }

    // The report that the last closing message names: "Report : <name> is created and saved in <folder>".
    QString lastSaved() const override
    {
        // The path is rebuilt from the message, whose first nine characters are "Report : ". From
        // "Report : (2005-06-15_14-03-07)Report.xlsx is created and saved in F", with F for the
        // folder, comes "F/(2005-06-15_14-03-07)Report.xlsx". If the last message is of another
        // kind, or there is none, the result is empty.
        const QString saving = QStringLiteral(" is created and saved in ");
        const QString text = dialogs.shown().empty() ? QString() : dialogs.shown().back().text;
        const qsizetype at = text.indexOf(saving);
        if (!text.startsWith("Report : ") || at < 0)
            return {};
        return text.mid(at + saving.size()) + '/' + text.mid(9, at - 9);
    }

    QString createdMessage(const QString& file, const QString& stamp = "(2005-06-15_14-03-07)") const
    {
        // The stamp is the clock's time at the run and precedes the file name, while the folder
        // carries the plain name. The default fits a clock that has not been advanced.
        return "Report : " + stamp + file + " is created and saved in " + location + "/Reports/" + file;
    }

    QString storedPeriod()
    {
        platform::Database report = reportDb();
        // One row is read, without an order, so this suits tests whose library holds a single
        // entry. It shows the definition on disk, as opposed to the run table in memory that the
        // period window changes.
        platform::Statement stored = report.prepare("SELECT [DateQuery_Period] FROM [DataArea]");
        return stored.step() ? QString::fromStdString(stored.text(0)) : QString();
    }

    EnvironmentOverride m_environment;
    ScriptedDialogsForTest dialogs;
    // The services are built from dialogs, so they are declared after it, and the main window
    // comes last because it uses both.
    Services services{dialogs, clock};
    std::unique_ptr<Form1> form;
};

TEST_F(ManualRun, APeriodChangedForThisRunChangesTheValuesAndNotTheDefinition)
{
    // The two quantities tell the periods apart: 5 on 14 June lies in the last 7 days, 7 on 1 May
    // does not. The stored period gives 5, and the dates from 1 May to 30 June give 5 + 7 = 12.
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    addImport("Sales.xlsx", "2005/06/02 10:00:00", {cell("Qty", "7", "2005/05/01")});
    registerWith("Report.xlsx", {periodEntry(1, "B2", "last 7 days")});

    createReport("Report.xlsx");
    EXPECT_EQ(chooser(), nullptr);
    ASSERT_NE(periodWindow(), nullptr);
    EXPECT_TRUE(periodWindow()->isModal());
    ASSERT_NE(viewer(), nullptr); // the report form stays in view during the run
    EXPECT_TRUE(frameWithinScreen(viewer()));
    EXPECT_TRUE(frameWithinScreen(periodWindow()));
    EXPECT_LT(viewer()->frameGeometry().left(), periodWindow()->frameGeometry().left()) << "side by side";
    EXPECT_TRUE(scheduledReportsWait());
    EXPECT_TRUE(module.blnReportRunning);

    clickCell(periodGrid(), 0, 4);
    pick(periodWindow()->findChild<QComboBox*>("Combo1"), "specific date");
    periodWindow()->findChild<QDateEdit*>("DTPicker1")->setDate(QDate(2005, 5, 1));
    periodWindow()->findChild<QDateEdit*>("DTPicker2")->setDate(QDate(2005, 6, 30));
    click(periodWindow(), "Command1");
    dialogs.answer(Answer::Ok);
    finish();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, createdMessage("Report.xlsx"));
    EXPECT_EQ(dialogs.shown()[0].icon, Icon::Information);
    EXPECT_EQ(periodWindow(), nullptr);
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_FALSE(scheduledReportsWait());
    EXPECT_FALSE(module.blnReportRunning);
    const QString first = location + "/Reports/Report.xlsx/(2005-06-15_14-03-07)Report.xlsx";
    EXPECT_EQ(lastSaved(), first);
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "12");
    EXPECT_EQ(storedPeriod(), "last 7 days");

    // The next run starts from the stored period again.
    clock.advanceSeconds(60);
    createReport("Report.xlsx");
    EXPECT_EQ(periodGrid()->item(0, 4)->text(), "last 7 days");
    dialogs.answer(Answer::Ok);
    finish();
    EXPECT_EQ(dialogs.shown().back().text, createdMessage("Report.xlsx", "(2005-06-15_14-04-07)"));
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "5");

    const QString soffice = findSoffice();
    // The skip comes last so that everything checked above still counts on a machine without
    // LibreOffice. The file converted is the first run's, in which the cell and the form's total
    // are both 12.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::vector<std::string> lines = firstSheetAsCsv(soffice, first, m_dir.filePath("soffice"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Monthly report,,,,kept,");
    EXPECT_EQ(lines[1], ",12,,,12,"); // the form's SUM over the filled cell, calculated again
}

TEST_F(ManualRun, ReturnInThePeriodBoxRunsThePeriodTypedThereOnlyAfterFinish)
{
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    addImport("Sales.xlsx", "2005/06/02 10:00:00", {cell("Qty", "7", "2005/05/01")});
    registerWith("Report.xlsx", {periodEntry(1, "B2", "last 7 days")});
    createReport("Report.xlsx");
    ASSERT_NE(periodWindow(), nullptr);
    clickCell(periodGrid(), 0, 4);
    // Seen from 15 June 2005, "last month" is May, so the sum takes the 7 of 1 May and not the 5
    // of 14 June. The value 7 thus shows that the typed period reached the run.
    typePeriod(periodWindow()->findChild<QComboBox*>("Combo1"), "last month");
    pressKey(Qt::Key_Return);
    ASSERT_NE(periodWindow(), nullptr) << "Return applies; the run waits for Finish";
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(periodGrid()->item(0, 4)->text(), "last month");

    dialogs.answer(Answer::Ok);
    finish();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, createdMessage("Report.xlsx"));
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "7") << "May's import only";
    EXPECT_EQ(storedPeriod(), "last 7 days");
}

TEST_F(ManualRun, ClosingThePeriodWindowGoesOnWithTheRun)
{
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    registerWith("Report.xlsx", {periodEntry(1, "B2", "last 7 days")});
    createReport("report.XLSX"); // typed in another case
    ASSERT_NE(periodWindow(), nullptr);
    dialogs.answer(Answer::Ok);
    // Closing the window is not a cancellation: the run continues with the periods as they stand,
    // here the stored "last 7 days", which gives 5.
    periodWindow()->close();
    runEvents();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, createdMessage("Report.xlsx"));
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "5");
}

// The longer report runs first, so anything left over from it would show in the second: as more
// than three listed rows, or as values in column B of the new workbook.
TEST_F(ManualRun, EachRunFillsOnlyItsOwnEntries)
{
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    std::vector<DataEntry> twelve, three;
    for (int k = 0; k < 12; ++k)
        twelve.push_back(periodEntry(k + 1, QStringLiteral("B%1").arg(k + 2), "last 7 days"));
    for (int k = 0; k < 3; ++k)
        three.push_back(periodEntry(k + 1, QStringLiteral("C%1").arg(k + 2), "last month"));
    // June's imports are outside last month: the three cells get the sum of nothing.
    registerWith("Twelve.xlsx", twelve);
    registerWith("Three.xlsx", three);

    createReport("Twelve.xlsx");
    EXPECT_EQ(periodGrid()->rowCount(), 12 + 9);
    dialogs.answer(Answer::Ok);
    finish();
    EXPECT_EQ(value(*saved(), "Plain", "B13"), "5");

    createReport("Three.xlsx");
    EXPECT_EQ(periodGrid()->rowCount(), 3 + 9);
    // Grid row 2 is the third entry, with target C4. It alone gets "last 7 days" and so 5, while
    // C2 and C3 keep "last month", and their sum of nothing leaves the cells blank rather than 0.
    clickCell(periodGrid(), 2, 4);
    pick(periodWindow()->findChild<QComboBox*>("Combo1"), "last 7 days");
    click(periodWindow(), "Command1");
    dialogs.answer(Answer::Ok);
    finish();
    EXPECT_EQ(dialogs.shown().back().text, createdMessage("Three.xlsx"));
    const auto workbook = saved();
    EXPECT_EQ(value(*workbook, "Plain", "C4"), "5");
    for (const char* empty : {"C2", "C3", "C5", "B2", "B13"})
        EXPECT_EQ(value(*workbook, "Plain", empty), "") << empty;
}

TEST_F(ManualRun, AReportWithoutEntriesListsNothingAndIsSaved)
{
    registerWith("Empty.xlsx", {});
    createReport("Empty.xlsx");
    EXPECT_EQ(periodGrid()->rowCount(), 9);
    dialogs.answer(Answer::Ok);
    finish();
    EXPECT_EQ(dialogs.shown().back().text, createdMessage("Empty.xlsx"));
    // A1 comes from the report form itself, so the saved workbook is shown to be a copy of the
    // form even when there is nothing to fill in.
    EXPECT_EQ(value(*saved(), "Plain", "A1"), "Monthly report");
}

TEST_F(ManualRun, CancellingTheChooserMakesNoReport)
{
    registerWith("Report.xlsx", {});
    for (const bool cancel : {true, false}) {
        click(form.get(), "Command1");
        runEvents();
        ASSERT_NE(chooser(), nullptr);
        // Scheduled reports are already held back while the chooser is open, before any report is
        // chosen. Both ways of leaving must release that hold, or no scheduled report would run
        // afterwards.
        EXPECT_TRUE(scheduledReportsWait());
        chooser()->findChild<QComboBox*>("Combo1")->setCurrentIndex(0);
        if (cancel)
            click(chooser(), "Command2");
        else
            chooser()->close();
        runEvents();
        EXPECT_EQ(chooser(), nullptr);
        EXPECT_EQ(periodWindow(), nullptr);
        EXPECT_FALSE(module.blnReportRunning);
        EXPECT_FALSE(scheduledReportsWait());
    }
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(QDir(location + "/Reports/Report.xlsx").exists());
}

TEST_F(ManualRun, AScheduledReportDueDuringTheRunWaitsForItsEnd)
{
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    const std::int64_t id = registerWith("Report.xlsx", {periodEntry(1, "B2", "last 7 days")});
    ScheduleEntry due;
    due.strFileName = "Report.xlsx";
    due.strFreq = "Everyday";
    // The fixture's clock stands at 14:03:07, so an entry for 14:03 is due at once. That makes the
    // report fall due while the manual run is still waiting in the period window.
    due.strTime = "14:03";
    due.intID = id;
    module.schedules.entries = {due};
    QStringList scheduled;
    // A recorder takes the place of the real scheduled run. It notes whether a run was in progress
    // when it was called, so the final list shows both how often and at what moment the scheduler
    // acted.
    form->scheduledJobs().CreateScheduledReport = [this, &scheduled](const ReportRequest&) -> std::optional<QString> {
        scheduled << (module.blnReportRunning ? "inside another run" : "alone");
        return std::nullopt;
    };

    createReport("Report.xlsx");
    ASSERT_NE(periodWindow(), nullptr);
    // The scheduler ticks on while the run holds scheduled runs back; the first tick after the
    // run's end runs the report that fell due, once.
    form->timer1()->start(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scheduled.isEmpty());

    dialogs.answer(Answer::Ok);
    finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduled, QStringList{"alone"});
}

TEST_F(ManualRun, AnotherRunInProgressIsSaidAndNothingOpens)
{
    registerWith("Report.xlsx", {});
    RecordingMessages other;
    // This object marks the module as busy for as long as it lives, which is until the end of the
    // test body. It has to be a named variable: a temporary would be destroyed at once and the
    // click would find no other run.
    const ReportRun running(module, clock, other);
    dialogs.answer(Answer::Ok);
    click(form.get(), "Command1");
    runEvents();
    EXPECT_EQ(chooser(), nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Another report is being made. Please try again when it has been saved.");
    EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(module.blnReportRunning); // still the other run's
}

TEST_F(ManualRun, ARunThatCannotOpenItsReportFormNamesTheReportAndSavesNothing)
{
    registerWith("Report.xlsx", {periodEntry(1, "B2", "last 7 days")});
    // The form's file is removed after registering, so the report is still offered in the chooser
    // and the failure comes when the run opens the file. That happens inside createReport(), which
    // is why the answer is scripted before it.
    QFile::remove(location + "/Report_Forms/Report.xlsx");
    dialogs.answer(Answer::Ok);
    createReport("Report.xlsx");
    EXPECT_EQ(periodWindow(), nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("The report Report.xlsx was not made: "))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation);
    // The listing is empty both for a folder without files and for one that does not exist, so the
    // check holds whether or not the run had already created the folder.
    EXPECT_TRUE(QDir(location + "/Reports/Report.xlsx").entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(module.blnReportRunning);
    EXPECT_FALSE(scheduledReportsWait());
}

TEST_F(ManualRun, AFaultOfOneEntryIsShownAndTheRestIsSaved)
{
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    DataEntry lost = periodEntry(1, "B2", "last 7 days");
    // No import named "Lost.xlsx" exists, so entry 1 fails while entry 2 is sound. The fault is
    // reported with the entry's number, and the run carries on: B3 still gets its 5.
    lost.strDataFrom = "Lost.xlsx";
    registerWith("Report.xlsx", {lost, periodEntry(2, "B3", "last 7 days")});
    createReport("Report.xlsx");
    // The answers are used up in order, one for each message. With a single answer here the
    // closing message would find none.
    dialogs.answer(Answer::Ok); // the entry's fault
    dialogs.answer(Answer::Ok); // the closing message
    finish();
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("Data entry 1 ")) << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(dialogs.shown()[1].text, createdMessage("Report.xlsx"));
    EXPECT_EQ(value(*saved(), "Plain", "B3"), "5");
}

} // namespace
} // namespace reporter::test
