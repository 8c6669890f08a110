/*
 * Runs FormsCatalogue against a real forms.mdb in a temporary folder. A registration is a row in
 * Form, and its data areas are DataArea rows that carry the form's ID, so tests pass the ID
 * returned by addRegistration on to area() and addDataAreas. File names are looked up as texts
 * without regard to case, and several registrations may share one name. Where a test needs a
 * failure or an unusual row, it opens its own connection to the same file and closes it before
 * using the catalogue.
 */
#include "library/FormsCatalogue.h"

#include "library_test_support.h"
#include "platform/db/Database.h"

#include <QFileInfo>

using library::DataArea;
using library::FormsCatalogue;
using library::Parameter;

namespace {

// Minutes and seconds are zero, and calls that leave out the hour share 10:00, so only the parts a
// test names make two moments differ.
QDateTime at(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0, 0));
}

// Leaves dataAreaTo and all parameters absent, so a test sets only the optional fields it is
// about.
DataArea area(std::int64_t formId, std::int64_t dataNo, const QString& name)
{
    DataArea a;
    a.formId = formId;
    a.dataNo = dataNo;
    a.dataName = name;
    a.dataAreaWs = "Sheet1";
    a.dataAreaFrom = "B3";
    return a;
}

using FormsCatalogueTest = LibraryFixture;

} // namespace

TEST_F(FormsCatalogueTest, CountsRegistrationsByFileNameWithoutRegardToCase)
{
    const FormsCatalogue catalogue(location);
    catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    catalogue.addRegistration("SALES.XLSX", at(2008, 1, 16));
    catalogue.addRegistration("Stock.xlsx", at(2008, 1, 16));

    // Both spellings of Sales.xlsx count together under either one. The extension takes part in
    // the match, so "Sales" finds nothing, and neither does an empty name.
    const struct {
        const char* name;
        std::int64_t expected;
    } cases[] = {{"Sales.xlsx", 2}, {"sales.XLSX", 2}, {"Stock.xlsx", 1}, {"Sales", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.countRegistrations(c.name), c.expected) << c.name;
}

TEST_F(FormsCatalogueTest, FindsAFormByANameThatDiffersInTheCaseOfALetterBeyondAToZ)
{
    const FormsCatalogue catalogue(location);
    // SQLite's built-in NOCASE folds only A to Z and would miss all these pairs. The ΟΔΟΣ pair is
    // harder still: its lower-case form ends in ς, while lower-casing Σ letter by letter gives σ.
    const struct {
        const char* registered;
        const char* asked;
    } cases[] = {
        {"Über.xlsx", "über.xlsx"},     {"Über.xlsx", "ÜBER.XLSX"}, {"été.xlsx", "ÉTÉ.xlsx"},
        {"Σύνολο.xlsx", "σύνολο.xlsx"}, {"ΟΔΟΣ.xlsx", "οδος.xlsx"}, {"Склад.xlsx", "СКЛАД.xlsx"},
    };
    // Each round takes its registration and areas away again. Über.xlsx is registered in two
    // rounds, and a row left from the first would make the second count 2.
    for (const auto& c : cases) {
        const std::int64_t id = catalogue.addRegistration(c.registered, at(2008, 1, 15));
        catalogue.addDataAreas({area(id, 1, "Qty")});
        EXPECT_EQ(catalogue.countRegistrations(c.asked), 1) << c.asked;
        EXPECT_EQ(catalogue.firstRegistrationId(c.asked), id) << c.asked;
        EXPECT_EQ(catalogue.newestRegistrationId(c.asked), id) << c.asked;
        EXPECT_EQ(catalogue.dataNamesOfFile(c.asked).size(), 1u) << c.asked;
        EXPECT_EQ(catalogue.deleteFirstRegistration(c.asked), id) << c.asked;
        // Needed as a separate step because deleteFirstRegistration removes only the form row and
        // leaves its areas in place.
        catalogue.removeDataAreas(id);
    }
    // Another letter stays another name, and ß is one letter where SS is two.
    catalogue.addRegistration("Über.xlsx", at(2008, 1, 15));
    catalogue.addRegistration("Straße.xlsx", at(2008, 1, 15));
    EXPECT_EQ(catalogue.countRegistrations("Uber.xlsx"), 0);
    EXPECT_EQ(catalogue.countRegistrations("STRASSE.xlsx"), 0);
}

TEST_F(FormsCatalogueTest, NamesWithQuotesOrEqualToColumnNamesAreMatchedAsTexts)
{
    const FormsCatalogue catalogue(location);
    catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    catalogue.addRegistration("a \"quoted\" name.xlsx", at(2008, 1, 15));

    // Spliced into the statement, "FileName" would compare the column with itself and match every row.
    EXPECT_EQ(catalogue.countRegistrations("FileName"), 0);
    EXPECT_EQ(catalogue.countRegistrations("ID"), 0);
    // Spliced between double quotes, this text would end the literal and add a condition that is
    // true for both rows. Matched as a text it equals neither name.
    EXPECT_EQ(catalogue.countRegistrations("x\" OR \"1\"=\"1"), 0);
    EXPECT_EQ(catalogue.countRegistrations("a \"quoted\" name.xlsx"), 1);
    EXPECT_TRUE(catalogue.firstRegistrationId("a \"quoted\" name.xlsx").has_value());
}

TEST_F(FormsCatalogueTest, NewestRegistrationIsTheLatestDateThenTheHighestId)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t later = catalogue.addRegistration("Sales.xlsx", at(2008, 2, 1));
    // Has the higher id and a late hour, but its date, 31 January, comes before 1 February and
    // decides first.
    catalogue.addRegistration("sales.xlsx", at(2008, 1, 31, 23));
    EXPECT_EQ(catalogue.newestRegistrationId("SALES.xlsx"), later) << "a later date wins over a higher id";

    // Registered at 08:00, two hours before the other one of that date, and still the newest: the
    // time of day plays no part in the order.
    const std::int64_t sameDayHigherId = catalogue.addRegistration("Sales.xlsx", at(2008, 2, 1, 8));
    EXPECT_EQ(catalogue.newestRegistrationId("Sales.xlsx"), sameDayHigherId) << "within a date the higher id wins";

    EXPECT_EQ(catalogue.newestRegistrationId("Other.xlsx"), std::nullopt);
}

TEST_F(FormsCatalogueTest, RegistrationStoresTheFileNameDateAndTimeAsTexts)
{
    const FormsCatalogue catalogue(location);
    // Day, month, hour, minute and second are all single digits, so the stored texts must show
    // their zero padding.
    const std::int64_t id = catalogue.addRegistration("Sales.xlsx", QDateTime(QDate(2008, 1, 5), QTime(9, 5, 7)));

    const auto forms = catalogue.forms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], (library::FormRegistration{id, "Sales.xlsx", "2008/01/05", "09:05:07"}));
}

TEST_F(FormsCatalogueTest, IdsAreNeverReusedAfterTheHighestRowIsDeleted)
{
    const FormsCatalogue catalogue(location);
    catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    // This has to be the highest id, because only deleting the highest row could lead the database
    // to give the same number out again.
    const std::int64_t second = catalogue.addRegistration("Stock.xlsx", at(2008, 1, 15));
    catalogue.addDataAreas({area(second, 1, "Amount")});

    EXPECT_EQ(catalogue.deleteFirstRegistration("Stock.xlsx"), second);
    // If the old id came back here, the new registration would take over the "Amount" area left
    // behind by the deleted one.
    const std::int64_t third = catalogue.addRegistration("Stock.xlsx", at(2008, 1, 16));

    EXPECT_GT(third, second);
    EXPECT_TRUE(catalogue.dataAreas(third).empty()) << "the overwritten registration's areas stay under the old id";
    EXPECT_EQ(catalogue.dataAreas(second).size(), 1u);
}

TEST_F(FormsCatalogueTest, IdsAbove32767AreCarriedWhole)
{
    {
        platform::Database db(library::toPath(location + "/forms.mdb"));
        // 4000000000 is above 2147483647, the largest signed 32-bit value, so an id cut to 32 bits
        // anywhere on the way would come back changed. The next id is one higher, 4000000001.
        db.exec("INSERT INTO [Form] ([ID], [FileName]) VALUES (4000000000, 'Old.xlsx')");
    }
    const FormsCatalogue catalogue(location);
    const std::int64_t id = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    EXPECT_EQ(id, 4000000001);
    catalogue.addDataAreas({area(id, 1, "Amount")});
    ASSERT_EQ(catalogue.dataAreas(id).size(), 1u);
    // The id must survive in the area's formId as well as in the registration itself.
    EXPECT_EQ(catalogue.dataAreas(id)[0].formId, 4000000001);
}

TEST_F(FormsCatalogueTest, DeleteFirstRegistrationRemovesOneRowOnly)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t first = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    const std::int64_t second = catalogue.addRegistration("SALES.xlsx", at(2008, 1, 16));

    // First means the lowest id among the names that match, whatever their spelling, so after one
    // deletion the SALES.xlsx row becomes the first.
    EXPECT_EQ(catalogue.firstRegistrationId("sales.xlsx"), first);
    EXPECT_EQ(catalogue.deleteFirstRegistration("sales.xlsx"), first);
    EXPECT_EQ(catalogue.firstRegistrationId("sales.xlsx"), second);
    EXPECT_EQ(catalogue.countRegistrations("Sales.xlsx"), 1);
    // A name without registrations is not an error: nothing is deleted and the result is empty.
    EXPECT_EQ(catalogue.deleteFirstRegistration("Other.xlsx"), std::nullopt);
}

TEST_F(FormsCatalogueTest, DataAreasComeInDataNoOrderWithNullAndTextKeptApart)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t id = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    // DataNo 2 is passed in ahead of DataNo 1, so reading back in insertion order would fail.
    DataArea full = area(id, 2, "Amount");
    full.dataAreaTo = "D5";
    full.parameter(Parameter::X1) = {QString("Month"), QString("B2"), QString("D2")};
    // One member of the parameter is left absent beside two that are set, to show that each is
    // stored on its own.
    full.parameter(Parameter::Y3) = {QString("Shop"), QString("A3"), std::nullopt};
    DataArea sparse = area(id, 1, "Count");
    sparse.dataAreaTo = QString(""); // typed as nothing: stored as Null
    sparse.parameter(Parameter::Y1).name = QString("");
    catalogue.addDataAreas({full, sparse});

    const std::vector<DataArea> areas = catalogue.dataAreas(id);

    ASSERT_EQ(areas.size(), 2u);
    // Differs from what was written only where an empty text was given: those two fields come back
    // as absent, not as "".
    DataArea expectedSparse = sparse;
    expectedSparse.dataAreaTo = std::nullopt;
    expectedSparse.parameter(Parameter::Y1).name = std::nullopt;
    EXPECT_EQ(areas[0], expectedSparse);
    EXPECT_EQ(areas[1], full);
}

TEST_F(FormsCatalogueTest, NullDefinitionFieldsReadBackAsAbsent)
{
    const FormsCatalogue catalogue(location);
    DataArea bare;
    // Only the form id is set, and no registration has the id 7: the catalogue accepts areas
    // without a matching form.
    bare.formId = 7;
    catalogue.addDataAreas({bare});

    const std::vector<DataArea> areas = catalogue.dataAreas(7);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], bare);
    EXPECT_FALSE(areas[0].dataNo.has_value());
    EXPECT_FALSE(areas[0].dataName.has_value());
}

TEST_F(FormsCatalogueTest, RemoveRegistrationDeletesTheFormAndOnlyItsAreas)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t sales = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    const std::int64_t stock = catalogue.addRegistration("Stock.xlsx", at(2008, 1, 15));
    // The areas of both forms go in with one call, so the deletion has to pick them by form id and
    // not by when they were added.
    catalogue.addDataAreas({area(sales, 1, "Amount"), area(sales, 2, "Count"), area(stock, 1, "Items")});

    // Unlike deleteFirstRegistration, this takes an id and removes the areas together with the
    // form.
    catalogue.removeRegistration(sales);

    EXPECT_EQ(catalogue.countRegistrations("Sales.xlsx"), 0);
    EXPECT_TRUE(catalogue.dataAreas(sales).empty());
    EXPECT_EQ(catalogue.dataAreas(stock).size(), 1u);
    EXPECT_EQ(catalogue.countRegistrations("Stock.xlsx"), 1);
}

TEST_F(FormsCatalogueTest, RemoveDataAreasKeepsTheRegistration)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t id = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    catalogue.addDataAreas({area(id, 1, "Amount")});

    catalogue.removeDataAreas(id);

    EXPECT_TRUE(catalogue.dataAreas(id).empty());
    // The registration is still found under its old id, so new areas can be attached to the same
    // form.
    EXPECT_EQ(catalogue.firstRegistrationId("Sales.xlsx"), id);
}

TEST_F(FormsCatalogueTest, AddingDataAreasIsAllOrNothing)
{
    const FormsCatalogue catalogue(location);
    {
        // A trigger stands in for any failure half-way through the rows.
        platform::Database db(library::toPath(location + "/forms.mdb"));
        // Rows 1 and 2 get past the trigger and row 3 fails. ABORT alone would keep the first two,
        // so the empty result below proves that the whole call was rolled back.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON [DataArea] WHEN NEW.[DataNo] = 3 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_THROW(catalogue.addDataAreas({area(1, 1, "A"), area(1, 2, "B"), area(1, 3, "C")}), platform::DbError);
    EXPECT_TRUE(catalogue.dataAreas(1).empty());
}

TEST_F(FormsCatalogueTest, FormsAreListedInFileNameOrderWithoutRegardToCase)
{
    const FormsCatalogue catalogue(location);
    catalogue.addRegistration("beta.xlsx", at(2008, 1, 15));
    catalogue.addRegistration("Alpha.xlsx", at(2008, 1, 15));
    catalogue.addRegistration("", at(2008, 1, 15)); // stored as Null
    catalogue.addRegistration("Gamma.xlsx", at(2008, 1, 15));

    std::vector<std::optional<QString>> names;
    for (const auto& form : catalogue.forms())
        names.push_back(form.fileName);

    // In byte order beta would come after Gamma, since 'b' is 98 and 'G' is 71. The Null name
    // sorts before every text.
    EXPECT_EQ(names, (std::vector<std::optional<QString>>{std::nullopt, QString("Alpha.xlsx"), QString("beta.xlsx"),
                                                          QString("Gamma.xlsx")}));
}

TEST_F(FormsCatalogueTest, DataNamesAreListedByNameByIdOrByFileName)
{
    const FormsCatalogue catalogue(location);
    const std::int64_t old = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15));
    const std::int64_t current = catalogue.addRegistration("Sales.xlsx", at(2008, 1, 16));
    catalogue.addDataAreas({area(old, 1, "Old"), area(current, 1, "Price"), area(current, 2, "amount")});

    std::vector<QString> byId;
    // The dereference relies on area() setting a name on every row; an area without a name must
    // not reach this loop.
    for (const DataArea& a : catalogue.dataNames(current))
        byId.push_back(*a.dataName);
    // DataNo order and byte order would both put Price first; only sorting by name without regard
    // to case gives amount.
    EXPECT_EQ(byId, (std::vector<QString>{"amount", "Price"}));

    std::vector<QString> byFile;
    // Asking by file name gathers the areas of every registration with that name, so "Old" from
    // the earlier one is listed among the current names.
    for (const DataArea& a : catalogue.dataNamesOfFile("SALES.XLSX"))
        byFile.push_back(*a.dataName);
    EXPECT_EQ(byFile, (std::vector<QString>{"amount", "Old", "Price"}));
}

TEST_F(FormsCatalogueTest, AMissingCatalogueFailsAndIsNotCreated)
{
    // Undoes the fixture's copy. Constructing the catalogue afterwards still succeeds, because a
    // missing file is reported by the calls and not by the constructor.
    QFile::remove(location + "/forms.mdb");
    const FormsCatalogue catalogue(location);

    EXPECT_THROW(catalogue.countRegistrations("Sales.xlsx"), platform::DbError);
    EXPECT_THROW(catalogue.addRegistration("Sales.xlsx", at(2008, 1, 15)), platform::DbError);
    EXPECT_FALSE(QFileInfo::exists(location + "/forms.mdb"));
}

TEST(FormsCatalogue, RefusesToWorkWithoutADataLocation)
{
    // The braces matter: with parentheses the statement would be read as declaring a function
    // named QString, and nothing would be constructed or thrown.
    EXPECT_THROW(FormsCatalogue{QString()}, library::NoDataLocationError);
}
