#include "platform/ui/SheetTableModel.h"
#include "platform/ui/WorkbookViewer.h"
#include "platform/workbook/Workbook.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

using namespace platform;

namespace {

const QString excelMade = QStringLiteral(TABULARIX_EXCEL_MADE_DIR "/");
const QString ownFixtures = QStringLiteral(TABULARIX_SOURCE_DIR "/tests/platform/ui/fixtures/");

// A sheet that holds the cells it is given and counts how often one is read.
class FakeSheet : public Sheet {
public:
    FakeSheet(std::int32_t lastRow, std::int32_t lastColumn) : m_lastRow(lastRow), m_lastColumn(lastColumn) {}
    void put(std::int32_t row, std::int32_t column, Cell cell) { m_cells[{row, column}] = std::move(cell); }
    int reads() const { return m_reads; }

    const std::string& name() const override { return m_name; }
    Cell cell(std::int32_t row, std::int32_t column) const override
    {
        ++m_reads;
        const auto found = m_cells.find({row, column});
        return found == m_cells.end() ? Cell{} : found->second;
    }
    std::int32_t lastRow() const override { return m_lastRow; }
    std::int32_t lastColumn() const override { return m_lastColumn; }

private:
    std::string m_name = "Fake";
    std::int32_t m_lastRow;
    std::int32_t m_lastColumn;
    std::map<std::pair<std::int32_t, std::int32_t>, Cell> m_cells;
    mutable int m_reads = 0;
};

Cell numberCell(double n)
{
    return Cell{CellKind::Number, n, {}, "General", false};
}
Cell textCell(std::string t)
{
    return Cell{CellKind::Text, 0, std::move(t), "General", false};
}

QString shownText(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// The grid on tab `tab`, as a viewer shows it.
const QAbstractItemModel& sheetModel(const WorkbookViewer& viewer, int tab)
{
    const auto* tabs = viewer.findChild<QTabWidget*>("Sheets");
    const auto* view = qobject_cast<QTableView*>(tabs->widget(tab));
    return *view->model();
}

TEST(SheetTableModel, ColumnLettersFollowTheSpreadsheet)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
    };
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(SheetTableModel::columnLetters(column), letters) << "column " << column;
}

TEST(SheetTableModel, EachKindOfCellReadsAsTheSpreadsheetShowsIt)
{
    struct Case {
        const char* name;
        Cell cell;
        QString expected;
    };
    const Case cases[] = {
        {"empty", Cell{}, ""},
        {"text as it is", textCell("  Foo\tbar "), "  Foo\tbar "},
        {"a text of digits stays text", textCell("007"), "007"},
        {"whole number", numberCell(123), "123"},
        {"negative fraction", numberCell(-2.5), "-2.5"},
        {"15 significant digits", numberCell(1.0 / 3), "0.333333333333333"},
        {"sum that binary cannot hold", numberCell(0.1 + 0.2), "0.3"},
        {"large whole number without exponent", numberCell(123456789012345), "123456789012345"},
        {"negative zero", numberCell(-0.0), "0"},
        {"very small number", numberCell(1e-7), "1e-07"},
        {"very large number", numberCell(1e20), "1e+20"},
        {"date serial as its number", numberCell(45000.5), "45000.5"},
        {"true", Cell{CellKind::Boolean, 1, {}, "General", false}, "TRUE"},
        {"false", Cell{CellKind::Boolean, 0, {}, "General", false}, "FALSE"},
        {"error code", Cell{CellKind::Error, 0, "#DIV/0!", "General", true}, "#DIV/0!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetTableModel::displayText(c.cell), c.expected) << c.name;
}

TEST(SheetTableModel, TheGridCoversTheUsedRangeWithAMargin)
{
    struct Case {
        const char* name;
        std::int32_t lastRow, lastColumn;
        int rows, columns;
    };
    const Case cases[] = {
        {"an empty sheet shows a screenful", 0, 0, 100, 26},
        {"a small range shows a screenful", 4, 3, 100, 26},
        {"a large range gets a margin", 300, 28, 320, 33},
        {"the margin stops at the sheet's last row and column", 1048576, 16384, 1048576, 16384},
    };
    for (const Case& c : cases) {
        FakeSheet sheet(c.lastRow, c.lastColumn);
        const SheetTableModel model(nullptr, &sheet);
        EXPECT_EQ(model.rowCount(), c.rows) << c.name;
        EXPECT_EQ(model.columnCount(), c.columns) << c.name;
    }
}

TEST(SheetTableModel, ReadsOnlyTheCellThatIsAskedFor)
{
    FakeSheet sheet(1000, 50);
    sheet.put(3, 2, textCell("B3"));
    const SheetTableModel model(nullptr, &sheet);
    EXPECT_EQ(sheet.reads(), 0);
    EXPECT_EQ(shownText(model, 2, 1), "B3");
    EXPECT_EQ(sheet.reads(), 1);
}

TEST(SheetTableModel, HeadersAreColumnLettersAndRowNumbers)
{
    FakeSheet sheet(0, 0);
    const SheetTableModel model(nullptr, &sheet);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(model.headerData(27, Qt::Horizontal).toString(), "AB");
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "1");
    EXPECT_EQ(model.headerData(99, Qt::Vertical).toString(), "100");
}

TEST(SheetTableModel, CellsCannotBeEdited)
{
    FakeSheet sheet(1, 1);
    const SheetTableModel model(nullptr, &sheet);
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(WorkbookViewer, ShowsOneTabPerSheetInWorkbookOrderUnderTheFileName)
{
    const WorkbookViewer viewer(excelMade + "format01.xlsx");
    EXPECT_EQ(viewer.windowTitle(), "format01.xlsx");
    EXPECT_TRUE(viewer.isWindow());
    const auto* tabs = viewer.findChild<QTabWidget*>("Sheets");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Sheet1");
    EXPECT_EQ(tabs->tabText(1), "Data Sheet");
    EXPECT_EQ(tabs->tabText(2), "Sheet3");
}

TEST(WorkbookViewer, ShowsEachSheetsCellsAtTheirReferences)
{
    const WorkbookViewer viewer(excelMade + "format01.xlsx");
    const QAbstractItemModel& sheet1 = sheetModel(viewer, 0);
    EXPECT_EQ(shownText(sheet1, 0, 0), "Foo"); // A1
    EXPECT_EQ(shownText(sheet1, 1, 0), "123"); // A2
    EXPECT_EQ(shownText(sheet1, 0, 1), "");    // B1
    EXPECT_EQ(sheet1.headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(sheet1.headerData(1, Qt::Vertical).toString(), "2");

    const QAbstractItemModel& dataSheet = sheetModel(viewer, 1);
    EXPECT_EQ(shownText(dataSheet, 0, 0), "");

    const QAbstractItemModel& sheet3 = sheetModel(viewer, 2);
    EXPECT_EQ(shownText(sheet3, 1, 1), "Foo"); // B2
    EXPECT_EQ(shownText(sheet3, 2, 1), "Bar"); // B3
    EXPECT_EQ(shownText(sheet3, 3, 2), "234"); // C4
    EXPECT_EQ(shownText(sheet3, 0, 0), "");    // A1
}

TEST(WorkbookViewer, ShowsEveryKindOfCellAndACellFarOut)
{
    const WorkbookViewer viewer(ownFixtures + "viewer_cells.xlsx");
    const QAbstractItemModel& cells = sheetModel(viewer, 0);
    const QString row1[] = {"Foo bar", "0.333333333333333", "TRUE", "FALSE", "#DIV/0!", "-2.5", "1e+20"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(shownText(cells, 0, column), row1[column]) << "column " << column;

    ASSERT_GE(cells.rowCount(), 300);
    ASSERT_GE(cells.columnCount(), 28);
    EXPECT_EQ(cells.headerData(27, Qt::Horizontal).toString(), "AB");
    EXPECT_EQ(shownText(cells, 299, 27), "far"); // AB300
}

TEST(WorkbookViewer, AFileThatIsNotAWorkbookThrows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString broken = folder.filePath("broken.xlsx");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a zip package");
    file.close();

    for (const QString& path : {broken, folder.filePath("missing.xlsx")})
        EXPECT_THROW(WorkbookViewer viewer(path), WorkbookError) << path.toStdString();
}

} // namespace
