/*
 * Checks the rules of the report catalogue on a catalogue file in a fresh TestLibrary: which row
 * of a name is the newest, how names match, what replacing and deleting leave behind, and how a
 * failure ends. The tests register names with addForm, use the id it returns to store entries with
 * writeDefinition, and read the outcome back through the catalogue or count table rows directly.
 * Rows in DataArea and Queries belong to a report by that id and not by its name, which is why the
 * tests keep older and newer ids of one name apart.
 */
#include "reporter/core/ReportCatalogue.h"
#include "tests/reporter/definition/definition_support.h"

#include <gtest/gtest.h>

namespace reporter {
namespace {

using testing::at;
using testing::TestLibrary;

// Reduces each row to its name and id, so that one comparison covers the order, the duplicates and
// which registration a name stands for.
std::vector<std::pair<QString, std::int64_t>> listed(const std::vector<RegisteredReport>& reports)
{
    std::vector<std::pair<QString, std::int64_t>> pairs;
    for (const RegisteredReport& report : reports)
        pairs.emplace_back(report.strFile, report.intID);
    return pairs;
}

// A definition of `entries` single-cell entries under `formId`, each naming its own worksheet.
StoredDefinition definitionOf(std::int64_t formId, int entries, const QString& sheet = "Summary")
{
    StoredDefinition definition;
    for (int k = 1; k <= entries; ++k) {
        DataAreaRow area;
        area.formId = formId;
        // Entries are numbered from 1, and the target cell follows the number: entry 2 goes to B2.
        area.dataNo = k;
        area.fields[area_field::SingleArea] = QString("S");
        area.fields[area_field::WorkSheet] = sheet;
        area.fields[area_field::TargetArea_from] = QString("B%1").arg(k);
        area.fields[area_field::TargetArea_to] = QString("-");
        // An empty text on purpose, while DataName is left unset. The read-back test relies on
        // this pair to tell empty from Null.
        area.fields[area_field::DataFrom] = QString("");
        area.fields[area_field::Query] = QString(R"([Region] = "North")");
        definition.areas.push_back(area);
        QueriesRow queries;
        queries.formId = formId;
        queries.dataNo = k;
        queries.conditions[0] = {QString("Region"), QString("="), QString("North")};
        definition.queries.push_back(queries);
    }
    return definition;
}

// Date, time and id are compared in that order, so a higher id decides nothing unless date and
// time are equal.
TEST(ReportCatalogue, TheNewestRowOfANameIsTheLatestDateThenTimeThenId)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    // Has the lowest id of the three but wins: 08:00 on 2 March is after 23:59:59 on the day
    // before and after 07:59:59 on the same day.
    const std::int64_t later = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    catalogue.addForm("Sales.xlsx", at("2026-03-01 23:59:59"));
    const std::int64_t sameDayEarlier = catalogue.addForm("Sales.xlsx", at("2026-03-02 07:59:59"));
    EXPECT_GT(sameDayEarlier, later);
    EXPECT_EQ(catalogue.newestId("Sales.xlsx"), later);

    // Two registrations within one second: the one added last.
    const std::int64_t first = catalogue.addForm("Costs.xlsx", at("2026-03-02 08:00:00"));
    const std::int64_t second = catalogue.addForm("Costs.xlsx", at("2026-03-02 08:00:00"));
    EXPECT_GT(second, first);
    EXPECT_EQ(catalogue.newestId("Costs.xlsx"), second);
    EXPECT_EQ(catalogue.newestId("Other.xlsx"), std::nullopt);
}

TEST(ReportCatalogue, NamesMatchWithoutRegardToCaseAndKeepTheirStoredSpelling)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t id = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    EXPECT_EQ(catalogue.newestId("SALES.XLSX"), id);
    EXPECT_EQ(catalogue.storedSpelling("sales.xlsx"), QString("Sales.xlsx"));
    // A name that is just the beginning of a stored one does not match.
    EXPECT_EQ(catalogue.storedSpelling("Sales.xls"), std::nullopt);
}

// SQLite's own NOCASE folds the letters A to Z and no others, so these names show that the
// catalogue compares with wider rules.
TEST(ReportCatalogue, NamesMatchWithoutRegardToTheCaseOfLettersBeyondAToZ)
{
    const struct {
        const char* stored;
        const char* asked;
    } cases[] = {{"Über.xlsx", "über.xlsx"},
                 {"Über.xlsx", "ÜBER.XLSX"},
                 {"Été.xlsx", "été.xlsx"},
                 {"Σύνολο.xlsx", "σύνολο.xlsx"},
                 {"Отчёт.xlsx", "ОТЧЁТ.xlsx"}};
    for (const auto& c : cases) {
        // A library for each case, because two cases store the same name and would otherwise count
        // each other's rows.
        TestLibrary library;
        const ReportCatalogue catalogue = library.catalogue();
        const std::int64_t id = catalogue.addForm(c.stored, at("2026-03-02 08:00:00"));
        EXPECT_EQ(catalogue.newestId(c.asked), id) << c.asked;
        EXPECT_EQ(catalogue.storedSpelling(c.asked), QString(c.stored)) << c.asked;
        // Registered again under the other spelling, the report replaces its row.
        catalogue.addForm(c.asked, at("2026-03-02 09:00:00"), true);
        EXPECT_EQ(catalogue.reports().size(), 1u) << c.asked;
    }
    TestLibrary library;
    library.catalogue().addForm("Über.xlsx", at("2026-03-02 08:00:00"));
    // Case is ignored but accents are not: U and Ü remain different letters.
    EXPECT_EQ(library.catalogue().newestId("Uber.xlsx"), std::nullopt);
}

// Registering with replacement swaps the Form row for one with a new id. The entries of the old id
// are left in place, and the new id starts with none.
TEST(ReportCatalogue, ReplacingKeepsTheOldEntriesUnderTheOldIdAndListsTheNameOnce)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t old = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    catalogue.writeDefinition(old, definitionOf(old, 2), false);
    catalogue.addForm("Costs.xlsx", at("2026-03-02 08:00:00"));
    const std::int64_t renewed = catalogue.addForm("Sales.xlsx", at("2026-03-03 08:00:00"), true);

    EXPECT_NE(renewed, old);
    EXPECT_EQ(library.countRows("Form", "ID", old), 0);
    EXPECT_EQ(catalogue.readDefinition(old).areas.size(), 2u) << "the old entries stay under the old ID";
    EXPECT_EQ(catalogue.readDefinition(old).queries.size(), 2u);
    EXPECT_TRUE(catalogue.readDefinition(renewed).areas.empty());
    const std::int64_t costs = *catalogue.newestId("Costs.xlsx");
    EXPECT_EQ(listed(catalogue.reports()),
              (std::vector<std::pair<QString, std::int64_t>>{{"Costs.xlsx", costs}, {"Sales.xlsx", renewed}}));
}

// The order ignores case: A, A, b, C. Plain character order would put b after C.
TEST(ReportCatalogue, TheReportListIsInFileNameOrderWithEveryRow)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t b = catalogue.addForm("b.xlsx", at("2026-03-02 08:00:00"));
    const std::int64_t a1 = catalogue.addForm("A.xlsx", at("2026-03-02 08:00:00"));
    // Two PCs registering one name at once leave two rows; both are listed.
    const std::int64_t a2 = catalogue.addForm("A.xlsx", at("2026-03-02 08:00:01"));
    const std::int64_t c = catalogue.addForm("C.xlsm", at("2026-03-02 08:00:00"));
    EXPECT_EQ(listed(catalogue.reports()), (std::vector<std::pair<QString, std::int64_t>>{
                                               {"A.xlsx", a1}, {"A.xlsx", a2}, {"b.xlsx", b}, {"C.xlsm", c}}));

    // The entry that is in no catalogue must be gone afterwards, so the reload replaces the list
    // and does not add to it.
    library.module.reports = {{"stale", 99}};
    reloadReportList(library.module);
    EXPECT_EQ(listed(library.module.reports), listed(catalogue.reports()));
}

// The highest id is the critical one. If new ids were simply one above the highest present,
// deleting 2 would give 2 out again, and rows still stored under the old id would pass to another
// report.
TEST(ReportCatalogue, ADeletedHighestIdIsNeverGivenAgain)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    catalogue.addForm("A.xlsx", at("2026-03-02 08:00:00"));
    const std::int64_t highest = catalogue.addForm("B.xlsx", at("2026-03-02 08:00:00"));
    catalogue.deleteReport(highest);
    EXPECT_GT(catalogue.addForm("C.xlsx", at("2026-03-02 08:00:00")), highest);
}

// Fields are optional texts, so an empty text and a missing one are different values and both must
// survive the database.
TEST(ReportCatalogue, ADefinitionReadsBackAsWrittenWithNullsKept)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t id = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    const StoredDefinition written = definitionOf(id, 3);
    catalogue.writeDefinition(id, written, false);
    const StoredDefinition read = catalogue.readDefinition(id);
    EXPECT_EQ(read.areas, written.areas);
    EXPECT_EQ(read.queries, written.queries);
    EXPECT_EQ(read.areas[0].fields[area_field::DataFrom], QString("")) << "an empty text stays empty, not Null";
    EXPECT_EQ(read.areas[0].fields[area_field::DataName], std::nullopt);
}

TEST(ReportCatalogue, ReplacingADefinitionWritesTheNewRowsInPlaceOfTheOld)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t id = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    const std::int64_t other = catalogue.addForm("Costs.xlsx", at("2026-03-02 08:00:00"));
    catalogue.writeDefinition(id, definitionOf(id, 3), false);
    catalogue.writeDefinition(other, definitionOf(other, 2), false);
    // Goes from three entries to one, so a row left over from the old definition would show up,
    // and the other worksheet name proves that entry 1 itself is new.
    catalogue.writeDefinition(id, definitionOf(id, 1, "Detail"), true);
    EXPECT_EQ(catalogue.readDefinition(id).areas, definitionOf(id, 1, "Detail").areas);
    EXPECT_EQ(catalogue.readDefinition(id).queries.size(), 1u);
    // The other report has entries with the same numbers, and they must not be touched.
    EXPECT_EQ(catalogue.readDefinition(other).areas.size(), 2u);
}

TEST(ReportCatalogue, AFailedReplacementLeavesTheOldDefinitionWhole)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t id = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    catalogue.writeDefinition(id, definitionOf(id, 2), false);
    {
        // A [Queries] row that cannot be stored, after the old rows went and the new [DataArea] rows
        // were written.
        platform::Database db(catalogue.file());
        db.exec("CREATE TRIGGER [refuse] BEFORE INSERT ON [Queries] BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    // The new definition differs in both count and worksheet, so any part of it that stayed behind
    // would break the two comparisons below.
    EXPECT_THROW(catalogue.writeDefinition(id, definitionOf(id, 3, "Detail"), true), platform::DbError);
    EXPECT_EQ(catalogue.readDefinition(id).areas, definitionOf(id, 2).areas);
    EXPECT_EQ(catalogue.readDefinition(id).queries, definitionOf(id, 2).queries);
}

// Two rows share a name here, and deletion goes by id. The older row keeps its entries and becomes
// the newest of its name.
TEST(ReportCatalogue, DeletingAReportRemovesTheRowsOfItsIdOnly)
{
    TestLibrary library;
    const ReportCatalogue catalogue = library.catalogue();
    const std::int64_t older = catalogue.addForm("Sales.xlsx", at("2026-03-01 08:00:00"));
    const std::int64_t newer = catalogue.addForm("Sales.xlsx", at("2026-03-02 08:00:00"));
    catalogue.writeDefinition(older, definitionOf(older, 1), false);
    catalogue.writeDefinition(newer, definitionOf(newer, 2), false);
    catalogue.deleteReport(newer);
    for (const char* table : {"DataArea", "Queries"}) {
        EXPECT_EQ(library.countRows(table, "FormID", newer), 0) << table;
        EXPECT_EQ(library.countRows(table, "FormID", older), 1) << table;
    }
    EXPECT_EQ(library.countRows("Form", "ID", newer), 0);
    EXPECT_EQ(catalogue.newestId("Sales.xlsx"), older);
}

// SQLite normally creates a missing database file on opening, which would turn a lost catalogue
// into an empty one. Both reading and adding must fail instead, and no file may appear.
TEST(ReportCatalogue, AMissingCatalogueFailsAndIsNotMade)
{
    TestLibrary library;
    QFile::remove(library.paths().reportCatalogue());
    EXPECT_THROW(library.catalogue().reports(), platform::DbError);
    EXPECT_THROW(library.catalogue().addForm("A.xlsx", at("2026-03-02 08:00:00")), platform::DbError);
    EXPECT_FALSE(QFile::exists(library.paths().reportCatalogue()));
}

} // namespace
} // namespace reporter
