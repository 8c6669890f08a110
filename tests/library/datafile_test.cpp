/*
 * Checks a workbook's datafile in the data library by writing through Datafile and reading the
 * SQLite tables back over a separate connection. An import runs in a fixed order: beginImport
 * opens it, addCell hands over cells, and commit makes them visible. The RegID of the import's
 * ControlTable row is carried by its Data rows, and listing, deleting and rollback are all checked
 * through that link. The fixture gives each test a new Sales.xlsx datafile copied from the blank
 * template, so counts start from zero.
 */
#include "library/Datafile.h"

#include "library/LibraryPaths.h"
#include "library_test_support.h"
#include "platform/db/Database.h"

#include <QFileInfo>

using library::DataCellRecord;
using library::Datafile;
using library::ImportRecord;

namespace {

// Hour, minute and second are single digits, so a stamp that lost its zero padding would not equal
// "2008/01/15 09:05:07".
const QDateTime importTime(QDate(2008, 1, 15), QTime(9, 5, 7));

class DatafileTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it sets location and makes the Database folder that the new
        // datafile is copied into.
        LibraryFixture::SetUp();
        Datafile(location, "Sales.xlsx").createFromTemplate(resourceFolder());
    }

    // Builds a new Datafile on each call, so what a test reads back cannot come from state held by
    // the object that did the writing.
    Datafile sales() const { return Datafile(location, "Sales.xlsx"); }

    // Counts the rows of a table that satisfy `where`, read straight from the file.
    std::int64_t count(const std::string& table, const std::string& where = "1") const
    {
        platform::Database db(sales().file(), platform::Database::Mode::ReadOnly);
        // Table and condition are spliced in as SQL, so callers pass only fixed text or numbers.
        // The default condition "1" is true for every row and counts the whole table.
        auto query = db.prepare("SELECT COUNT(*) FROM [" + table + "] WHERE " + where);
        // COUNT(*) without grouping yields exactly one row, even over an empty table, so the
        // result of the step needs no check.
        query.step();
        return query.integer(0);
    }

    // Only the data text varies. The label parameters are left unset, and a test that needs labels
    // fills them in on the returned record.
    static DataCellRecord cell(const QString& data)
    {
        DataCellRecord record;
        record.formId = 3;
        record.dataNo = 1;
        record.dataName = "Amount";
        record.data = data.toUtf8();
        return record;
    }

    // Imports one workbook's cells and returns the new RegID.
    std::int64_t importCells(const QDateTime& at, const std::vector<QString>& values) const
    {
        // The import lives only for this call, so it is committed and closed before a test looks
        // at the file. With no values, beginImport is followed directly by commit.
        library::DatafileImport import = sales().beginImport(at);
        for (const QString& value : values)
            import.addCell(cell(value));
        import.commit();
        return import.regId();
    }
};

} // namespace

TEST_F(DatafileTest, IsNamedAfterTheWorkbookWithItsExtension)
{
    EXPECT_EQ(QString::fromStdString(sales().file().string()), location + "/Database/Sales.xlsx.mdb");
    EXPECT_TRUE(sales().exists());
    // The extension is part of the name: "Sales" is a different datafile from "Sales.xlsx", and
    // nothing has created it.
    EXPECT_FALSE(Datafile(location, "Sales").exists());
}

TEST_F(DatafileTest, CreatedFromTheTemplateItHoldsNoRecords)
{
    // Equal bytes mean creation is a plain copy: nothing is added to or changed in the template.
    EXPECT_EQ(fileBytes(location + "/Database/Sales.xlsx.mdb"), fileBytes(blankTemplate("data.mdb")));
    EXPECT_EQ(count("ControlTable"), 0);
    EXPECT_EQ(count("Data"), 0);
    EXPECT_TRUE(sales().imports().empty());
}

TEST_F(DatafileTest, AnImportWithoutCellsLeavesOneImportRecord)
{
    const std::int64_t regId = importCells(importTime, {});

    EXPECT_EQ(sales().imports(), (std::vector<ImportRecord>{{regId, "2008/01/15 09:05:07"}}));
    EXPECT_EQ(count("Data"), 0);
}

TEST_F(DatafileTest, CellRecordsCarryTheirImportAndKeepTheirTexts)
{
    library::DatafileImport import = sales().beginImport(importTime);
    DataCellRecord labelled = cell("007");
    // The parameters run in X, Y pairs: 0 is X1, 1 is Y1, 2 is X2, and so on up to 5 for Y3.
    labelled.parameters[0] = "2008/01/15"; // X1
    labelled.parameters[3] = "Shop \"A\""; // Y2
    labelled.parameters[1] = "";           // an empty label stays Null
    import.addCell(labelled);
    import.addCell(cell("10"));
    import.addCell(cell("9"));
    import.commit();

    platform::Database db(sales().file(), platform::Database::Mode::ReadOnly);
    // The inner join drops a cell whose RegID has no ControlTable row, so getting all three rows
    // back also proves the link. Ordering by rowid gives the order in which the cells were added.
    auto rows = db.prepare("SELECT [Data].* FROM [Data] INNER JOIN [ControlTable] "
                           "ON [Data].[RegID] = [ControlTable].[RegID] ORDER BY [Data].rowid");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer("RegID"), import.regId());
    EXPECT_EQ(rows.integer("FormID"), 3);
    EXPECT_EQ(rows.integer("DataNo"), 1);
    EXPECT_EQ(rows.text("DataName"), "Amount");
    EXPECT_EQ(rows.text("Data"), "007") << "a text column keeps leading zeros";
    EXPECT_EQ(rows.optionalText("Parameter_X1"), "2008/01/15");
    // Y1 was set to an empty text and X2 was never set, yet both must read back as Null.
    EXPECT_EQ(rows.optionalText("Parameter_Y1"), std::nullopt);
    EXPECT_EQ(rows.optionalText("Parameter_Y2"), "Shop \"A\"");
    EXPECT_EQ(rows.optionalText("Parameter_X2"), std::nullopt);
    EXPECT_EQ(rows.optionalText("Parameter_X3"), std::nullopt);
    EXPECT_EQ(rows.optionalText("Parameter_Y3"), std::nullopt);
    ASSERT_TRUE(rows.step());
    ASSERT_TRUE(rows.step());
    EXPECT_FALSE(rows.step());
    // As numbers only 7 would be below 9 and the count would be 1.
    EXPECT_EQ(count("Data", "[Data] < '9'"), 2) << "values compare as texts: \"007\" and \"10\" sort before \"9\"";
    EXPECT_EQ(count("Data", "[RegID] = " + std::to_string(import.regId())), 3) << "RegID is stored as a number";
}

// Rows are written many to a statement, each statement naming only the parameter columns its rows
// set: whatever mix of labels the rows carry, each label must land in its own column.
TEST_F(DatafileTest, EachLabelLandsInItsColumnWhateverLabelsTheRowsAroundItCarry)
{
    // The order matches the indexes of DataCellRecord::parameters, so bit p, parameter p and
    // column p all mean the same label.
    const char* const columns[] = {"Parameter_X1", "Parameter_Y1", "Parameter_X2",
                                   "Parameter_Y2", "Parameter_X3", "Parameter_Y3"};
    // The labels row i carries, as a bit set over those columns: a first batch of X1 and X2 only, a
    // second of every mix, and a remainder of Y1 and Y3 only.
    const auto labels = [](int i) {
        // Rows 0 to 63 cycle through no label, X1 alone and X2 alone, so neighbours in one batch
        // name different columns.
        if (i < 64)
            return i % 3 == 0 ? 0 : i % 3 == 1 ? 0b000001 : 0b000100;
        // Rows 64 to 127 run through all 64 bit patterns: row 70 gives 6, which is Y1 and X2. From
        // 128 on, even rows carry Y3 alone and odd rows Y1 and Y3.
        return i < 128 ? i % 64 : i % 2 ? 0b100010 : 0b100000;
    };
    // 64 + 64 + 22 rows, so the last group is shorter than the two before it.
    constexpr int rowCount = 150;
    library::DatafileImport import = sales().beginImport(importTime);
    for (int i = 0; i < rowCount; ++i) {
        DataCellRecord record = cell(QString::number(i));
        for (int p = 0; p < 6; ++p) {
            // The label names its own column and row, such as "Parameter_Y1#70", so a value that
            // slips into another column or row shows up.
            if (labels(i) & (1 << p))
                record.parameters[static_cast<std::size_t>(p)] = QByteArray(columns[p]) + '#' + QByteArray::number(i);
        }
        import.addCell(record);
    }
    import.commit();

    platform::Database db(sales().file(), platform::Database::Mode::ReadOnly);
    auto rows = db.prepare("SELECT * FROM [Data] ORDER BY rowid");
    for (int i = 0; i < rowCount; ++i) {
        ASSERT_TRUE(rows.step());
        // Fatal on purpose: once the rows are out of step, the label comparisons below would mean
        // nothing.
        ASSERT_EQ(rows.text("Data"), std::to_string(i));
        for (int p = 0; p < 6; ++p) {
            const std::optional<std::string> expected =
                labels(i) & (1 << p) ? std::optional(std::string(columns[p]) + '#' + std::to_string(i)) : std::nullopt;
            EXPECT_EQ(rows.optionalText(columns[p]), expected) << "row " << i;
        }
    }
    EXPECT_FALSE(rows.step());
}

TEST_F(DatafileTest, AnImportThatIsNotCommittedLeavesNothing)
{
    {
        // The inner block ends the import's life without a commit. The counts come after it
        // because the rows are discarded only once the import is gone.
        library::DatafileImport import = sales().beginImport(importTime);
        import.addCell(cell("1"));
        import.addCell(cell("2"));
    }
    EXPECT_EQ(count("ControlTable"), 0);
    EXPECT_EQ(count("Data"), 0);
}

TEST_F(DatafileTest, ImportsAreListedOldestFirst)
{
    // The later import is written first and gets the lower RegID, so a list in RegID order would
    // fail here.
    const std::int64_t later = importCells(importTime.addSecs(1), {"1"});
    const std::int64_t earlier = importCells(importTime, {"2"});
    // A day later but an hour earlier on the clock, 08:05:07, so sorting by time of day alone
    // would put it first.
    const std::int64_t nextDay = importCells(importTime.addDays(1).addSecs(-3600), {"3"});

    EXPECT_EQ(sales().imports(),
              (std::vector<ImportRecord>{
                  {earlier, "2008/01/15 09:05:07"}, {later, "2008/01/15 09:05:08"}, {nextDay, "2008/01/16 08:05:07"}}));
}

TEST_F(DatafileTest, ImportRecordsWithoutATimeAreNotListed)
{
    const std::int64_t regId = importCells(importTime, {"1"});
    {
        // The block closes this connection before the list is read. The insert leaves RegID to the
        // database and sets only the time, to Null.
        platform::Database db(sales().file());
        db.exec("INSERT INTO [ControlTable] ([Date/Time]) VALUES (NULL)");
    }
    EXPECT_EQ(sales().imports(), (std::vector<ImportRecord>{{regId, "2008/01/15 09:05:07"}}));
}

TEST_F(DatafileTest, DeletingAnImportRemovesExactlyItsRows)
{
    const std::int64_t first = importCells(importTime, {"1", "2"});
    const std::int64_t second = importCells(importTime.addSecs(60), {"3", "4", "5"});

    // The result counts import records, not cells: it is 1 although two cells go as well. Deleting
    // the same RegID again gives 0 and does not throw.
    EXPECT_EQ(sales().deleteImport(first), 1);

    EXPECT_EQ(sales().imports(), (std::vector<ImportRecord>{{second, "2008/01/15 09:06:07"}}));
    EXPECT_EQ(count("Data"), 3);
    EXPECT_EQ(count("Data", "[RegID] = " + std::to_string(first)), 0);
    EXPECT_EQ(sales().deleteImport(first), 0);
}

TEST_F(DatafileTest, DeletingAnImportIsAllOrNothing)
{
    const std::int64_t regId = importCells(importTime, {"1", "2"});
    {
        platform::Database db(sales().file());
        // ABORT undoes only the failing statement. A ControlTable row deleted before it stays
        // deleted unless both deletes share a transaction that is rolled back.
        db.exec("CREATE TRIGGER refuse BEFORE DELETE ON [Data] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_THROW(sales().deleteImport(regId), platform::DbError);
    EXPECT_EQ(count("ControlTable"), 1) << "the import record stays with its cells";
    EXPECT_EQ(count("Data"), 2);
}

TEST_F(DatafileTest, RegIdsAreNeverReused)
{
    importCells(importTime, {"1"});
    const std::int64_t last = importCells(importTime.addSecs(1), {"2"});
    // Deleting the highest RegID is the case that matters: taking the highest remaining number
    // plus one would hand the same RegID out again, and the next import would equal last.
    sales().deleteImport(last);

    const std::int64_t next = importCells(importTime.addSecs(2), {});

    EXPECT_GT(next, last);
}

TEST_F(DatafileTest, AMissingDatafileFailsAndIsNotCreated)
{
    // Constructing a Datafile for a file that does not exist succeeds; the error comes from the
    // first call that needs the file.
    const Datafile stock(location, "Stock.xlsx");

    EXPECT_THROW(stock.beginImport(importTime), platform::DbError);
    EXPECT_THROW(stock.imports(), platform::DbError);
    EXPECT_THROW(stock.deleteImport(1), platform::DbError);
    // Checked after all three calls, since SQLite can create a missing file on opening and any of
    // them might have left one behind.
    EXPECT_FALSE(QFileInfo::exists(location + "/Database/Stock.xlsx.mdb"));
}

TEST(Datafile, RefusesToWorkWithoutADataLocation)
{
    EXPECT_THROW(Datafile(QString(), "Sales.xlsx"), library::NoDataLocationError);
    // The location is well formed here, so it is the name, which would climb out of the Database
    // folder, that is refused.
    EXPECT_THROW(Datafile("/srv/Tabularix_Data", "../Sales.xlsx"), library::EntryNameError);
}
