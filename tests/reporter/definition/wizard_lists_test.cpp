/*
 * Builds a small library of data forms and one datafile through TestLibrary, then checks the lists
 * WizardLists reads back from it: form names, data names, parameter items and distinct values. A
 * fresh library is filled before each test, so no test depends on another. The expected lists are
 * compared whole, so order, repeats and empty items all count.
 */
#include "reporter/definition/WizardLists.h"
#include "tests/reporter/definition/definition_support.h"

#include <gtest/gtest.h>

namespace reporter {
namespace {

using testing::AreaSpec;
using testing::DataSpec;
using testing::TestLibrary;

// Sales.xlsx with two areas named Qty (one with X1 Month and Y1 Region, one with Y3 Site), and
// Price without parameters; Costs.xlsx with one area; a datafile for Sales.xlsx only.
class WizardListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The position in the braces decides the tag: the first slot is X1, the second Y1 and the
        // sixth Y3, and an empty string leaves its slot unused.
        library.addDataForm(
            "Sales.xlsx",
            {{"Qty", {"Month", "Region", "", "", "", ""}}, {"Price", {}}, {"Qty", {"", "", "", "", "", "Site"}}});
        library.addDataForm("Costs.xlsx", {{"Amount", {}}});
        // The rows are unsorted, repeat the value 10 and include Nulls, so that sorting, merging
        // and Null handling each show in the expected values.
        library.addDatafile("Sales.xlsx", {
                                              {"Qty", "20", {"Feb", "North"}},
                                              {"Qty", "10", {"Jan", "North"}},
                                              {"Qty", "10", {"Jan", "South"}},
                                              {"Qty", std::nullopt, {std::nullopt, "East"}},
                                              {"Price", "9.5", {"Mar", "West"}},
                                          });
    }

    TestLibrary library;
    // Must stay declared after library, whose location it takes when constructed. That happens
    // before SetUp adds the forms, so the tests also need lists to see what was added later.
    WizardLists lists{library.location};
};

TEST_F(WizardListsTest, DataFormsAndDataNamesComeInNameOrderOnePerRow)
{
    EXPECT_EQ(lists.dataForms(), (QStringList{"Costs.xlsx", "Sales.xlsx"}));
    EXPECT_EQ(lists.dataNames("Sales.xlsx"), (QStringList{"Price", "Qty", "Qty"}));
    EXPECT_EQ(lists.dataNames("sales.XLSX"), (QStringList{"Price", "Qty", "Qty"})) << "names match as in Jet";
    EXPECT_EQ(lists.dataNames("Other.xlsx"), QStringList());
    EXPECT_EQ(lists.dataNames(""), QStringList());
}

TEST_F(WizardListsTest, ParameterItemsAreTagAndNameOncePerDataArea)
{
    // Both areas named Qty contribute: Month and Region come from the first, Site from the second.
    EXPECT_EQ(lists.parameterItems("Sales.xlsx", "Qty"),
              (QStringList{"-Parameter_X1-Month", "-Parameter_Y1-Region", "-Parameter_Y3-Site"}));
    EXPECT_EQ(lists.parameterItems("Sales.xlsx", "Price"), QStringList());
}

TEST_F(WizardListsTest, ValueListsReadTheDatafileOfTheChosenDataForm)
{
    const struct {
        const char* name;
        QString dataForm;
        QString rowName;
        // Matters for a parameter row only: Month under Qty gives Feb, Jan and an empty item but
        // not Mar, which stands in a Price row. For a data name row the first two cases pass a
        // different name here, and it does not change the result.
        QString pageDataName;
        QStringList values;
    } cases[] = {
        {"a data name: distinct, ascending, a Null as an empty item", "Sales.xlsx", "Qty", "Price",
         QStringList{"", "10", "20"}},
        {"another data name", "Sales.xlsx", "Price", "Qty", QStringList{"9.5"}},
        {"a parameter: its column among the page's data name", "Sales.xlsx", "-Parameter_X1-Month", "Qty",
         QStringList{"", "Feb", "Jan"}},
        {"another parameter column", "Sales.xlsx", "-Parameter_Y1-Region", "Price", QStringList{"West"}},
        {"a marker without a tag", "Sales.xlsx", "Qty-Parameter", "Qty", QStringList()},
        {"a data form without a datafile", "Costs.xlsx", "Amount", "Amount", QStringList()},
        {"a data form that is not registered", "../Sales.xlsx", "Qty", "Qty", QStringList()},
        {"no data form", "", "Qty", "Qty", QStringList()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lists.values(c.dataForm, c.rowName, c.pageDataName), c.values);
    }
    // Checked after the loop, because the Costs.xlsx case there has by then asked for values from
    // the absent datafile.
    EXPECT_FALSE(QFile::exists(library.paths().datafile("Costs.xlsx"))) << "a missing datafile is never made";
}

} // namespace
} // namespace reporter
