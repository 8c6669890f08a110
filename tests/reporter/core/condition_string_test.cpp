#include "reporter/core/ConditionString.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using reporter::buildConditionStrings;
using reporter::ConditionError;
using reporter::ConditionField;
using reporter::ConditionPiece;
using reporter::ConditionRow;
using reporter::ConditionStrings;
using reporter::parseConditionString;

namespace reporter {
void PrintTo(const ConditionPiece& piece, std::ostream* out)
{
    *out << '[' << piece.name.toStdString() << "] " << piece.op.toStdString() << " \"" << piece.value.toStdString()
         << '"';
}
} // namespace reporter

namespace {

struct BuildCase {
    const char* name;
    std::vector<ConditionRow> rows;
    QString query;
    QString parameterQuery;
};

TEST(ConditionStringBuild, WritesTheStoredFormRowByRow)
{
    const BuildCase cases[] = {
        {"no rows give two empty strings", {}, "", ""},
        {"rows without a name take no part", {{"", "=", "x"}, {"", "", ""}}, "", ""},
        {"one condition", {{"Region", "=", "North"}}, R"([Region] = "North")", ""},
        {"like puts the value between wildcards", {{"Region", "like", "or"}}, R"([Region] like "%or%")", ""},
        {"an empty value gives two quotes side by side", {{"Qty", "<>", ""}}, R"([Qty] <> "")", ""},
        {"an empty like value gives two wildcards", {{"Qty", "like", ""}}, R"([Qty] like "%%")", ""},
        {"data names and a parameter row split between the two strings",
         {{"Region", "=", "North"}, {"-Parameter_Y2-Month", "like", "05"}, {"Qty", ">", "10"}},
         R"([Region] = "North" AND [Qty] > "10")",
         R"([Parameter_Y2] like "%05%")"},
        {"parameter rows keep their order",
         {{"-Parameter_X3-Site", ">=", "B"}, {"", "", ""}, {"-Parameter_X1-Region", "<=", "K"}},
         "",
         R"([Parameter_X3] >= "B" AND [Parameter_X1] <= "K")"},
        {"names and values are kept untrimmed and unescaped",
         {{" Sales ", "<", " 1 0 "}, {"Name", "=", "O'Brien; --"}},
         R"([ Sales ] < " 1 0 " AND [Name] = "O'Brien; --")",
         ""},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildConditionStrings(c.rows), (ConditionStrings{c.query, c.parameterQuery}));
    }
}

TEST(ConditionStringBuild, RefusesRowsTheStoredFormCannotCarry)
{
    const struct {
        const char* name;
        ConditionRow row;
    } cases[] = {
        {"an empty operator", {"Qty", "", "1"}},
        {"the shown operator includes (the writer maps it first)", {"Qty", "includes", "1"}},
        {"an operator of another case", {"Qty", "LIKE", "1"}},
        {"an operator with blanks", {"Qty", " = ", "1"}},
        {"a double quote in the value", {"Qty", "=", R"(1" OR "1"="1)"}},
        {"a bracket in the value", {"Qty", "=", "[x]"}},
        {"a bracket in the name", {"Q]ty", "=", "1"}},
        {"a double quote in the name", {"Q\"ty", "=", "1"}},
        {"a marker that is no tag", {"Sales-Parameter", "=", "1"}},
        {"a tag that is not at the start", {"x-Parameter_X1-Region", "=", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(reporter::conditionRowProblem(c.row).has_value());
        EXPECT_THROW(buildConditionStrings({{"Region", "=", "North"}, c.row}), ConditionError);
    }
}

TEST(ConditionStringBuild, AcceptsEverySevenOperatorsAndThePlainTexts)
{
    for (const QString& op : reporter::storedOperators()) {
        SCOPED_TRACE(op.toStdString());
        EXPECT_FALSE(reporter::conditionRowProblem({"Qty", op, "10"}));
        EXPECT_FALSE(reporter::conditionRowProblem({"-Parameter_Y3-Day", op, "Mon 'x' (y) % _"}));
    }
    EXPECT_FALSE(reporter::conditionRowProblem({"", "", "\"[]"})) << "a row without a name takes no part";
}

TEST(ConditionStringRoundTrip, EveryOperatorReadsBackAsWritten)
{
    for (const QString& op : reporter::storedOperators()) {
        SCOPED_TRACE(op.toStdString());
        const ConditionStrings built = buildConditionStrings(
            {{"Region", op, "North"}, {"-Parameter_X2-Week", op, ""}, {"Net sales", op, "1.5e3"}});
        const QString pattern = op == "like" ? "%North%" : "North";
        const QString number = op == "like" ? "%1.5e3%" : "1.5e3";
        const QString empty = op == "like" ? "%%" : "";
        EXPECT_EQ(parseConditionString(built.query, ConditionField::Query),
                  (std::vector<ConditionPiece>{{"Region", op, pattern}, {"Net sales", op, number}}));
        EXPECT_EQ(parseConditionString(built.parameterQuery, ConditionField::ParameterQuery),
                  (std::vector<ConditionPiece>{{"Parameter_X2", op, empty}}));
    }
}

TEST(ConditionStringRoundTrip, TextThatLooksLikeTheGrammarStaysInsideItsPiece)
{
    const ConditionStrings built = buildConditionStrings(
        {{"OR AND", "=", " AND x = "}, {"a>b", "<>", "it's; DROP TABLE Data --"}, {"Sales AND ", ">=", "%_"}});
    EXPECT_EQ(parseConditionString(built.query, ConditionField::Query),
              (std::vector<ConditionPiece>{{"OR AND", "=", " AND x = "},
                                           {"a>b", "<>", "it's; DROP TABLE Data --"},
                                           {"Sales AND ", ">=", "%_"}}));
}

TEST(ConditionStringParse, AnEmptyStringHasNoPieces)
{
    EXPECT_TRUE(parseConditionString(u"", ConditionField::Query).empty());
    EXPECT_TRUE(parseConditionString(u"", ConditionField::ParameterQuery).empty());
}

TEST(ConditionStringParse, ReadsOrBetweenPiecesAsAnd)
{
    EXPECT_EQ(parseConditionString(uR"([Qty] = "1" OR [Region] like "%OR%" AND [Qty] <> "2")", ConditionField::Query),
              (std::vector<ConditionPiece>{{"Qty", "=", "1"}, {"Region", "like", "%OR%"}, {"Qty", "<>", "2"}}));
    EXPECT_EQ(parseConditionString(uR"([Parameter_X1] = "A" OR [Parameter_Y1] = "B")", ConditionField::ParameterQuery),
              (std::vector<ConditionPiece>{{"Parameter_X1", "=", "A"}, {"Parameter_Y1", "=", "B"}}));
}

TEST(ConditionStringParse, RefusesEverythingOutsideTheGrammar)
{
    const struct {
        const char* name;
        QString text;
        ConditionField field;
    } cases[] = {
        {"an unknown operator", R"([Qty] == "1")", ConditionField::Query},
        {"an operator of another case", R"([Qty] LIKE "%1%")", ConditionField::Query},
        {"an empty operator", R"([Qty]  "1")", ConditionField::Query},
        {"a lower-case and", R"([Qty] = "1" and [Qty] = "2")", ConditionField::Query},
        {"a lower-case or", R"([Qty] = "1" or [Qty] = "2")", ConditionField::Query},
        {"OR without its blanks", R"([Qty] = "1"OR [Qty] = "2")", ConditionField::Query},
        {"a trailing OR", R"([Qty] = "1" OR )", ConditionField::Query},
        {"a trailing AND", R"([Qty] = "1" AND )", ConditionField::Query},
        {"text after the last piece", R"([Qty] = "1"; DELETE FROM Data)", ConditionField::Query},
        {"a blank after the last piece", R"([Qty] = "1" )", ConditionField::Query},
        {"a leading blank", R"( [Qty] = "1")", ConditionField::Query},
        {"brackets around the whole", R"(([Qty] = "1"))", ConditionField::Query},
        {"an unquoted value", R"([Qty] = 1)", ConditionField::Query},
        {"a single-quoted value", R"([Qty] = '1')", ConditionField::Query},
        {"an unclosed value", R"([Qty] = "1)", ConditionField::Query},
        {"a quote inside the value", R"([Qty] = "1"" AND [Qty] = "2")", ConditionField::Query},
        {"a bracket inside the value", R"([Qty] = "[1]")", ConditionField::Query},
        {"an unclosed name", R"([Qty = "1")", ConditionField::Query},
        {"an empty name", R"([] = "1")", ConditionField::Query},
        {"a nested bracket in the name", R"([Q[ty] = "1")", ConditionField::Query},
        {"a name without its blank", R"([Qty]= "1")", ConditionField::Query},
        {"two blanks before the value", R"([Qty] =  "1")", ConditionField::Query},
        {"a parameter item among data names", R"([-Parameter_X1-Region] = "1")", ConditionField::Query},
        {"a parameter column in ParameterQuery with another case", R"([parameter_X1] = "1")",
         ConditionField::ParameterQuery},
        {"a data name in ParameterQuery", R"([Data] = "1")", ConditionField::ParameterQuery},
        {"a seventh parameter column", R"([Parameter_X4] = "1")", ConditionField::ParameterQuery},
        {"a second statement", R"([Parameter_X1] = "1"); DROP TABLE [Data]; --")", ConditionField::ParameterQuery},
        {"nothing but AND", " AND ", ConditionField::Query},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parseConditionString(c.text, c.field), ConditionError);
    }
}

TEST(ConditionStringParse, TheMessageQuotesTheStringAndThePlace)
{
    try {
        parseConditionString(uR"([Qty] = "1" XOR [Qty] = "2")", ConditionField::Query);
        FAIL() << "the string was read";
    } catch (const ConditionError& error) {
        EXPECT_EQ(error.message(), R"(The condition Query "[Qty] = "1" XOR [Qty] = "2"" cannot be read at )"
                                   R"(character 12: " AND ", " OR " or the end was expected.)");
    }
    try {
        parseConditionString(uR"([Parameter_X1] == "1")", ConditionField::ParameterQuery);
        FAIL() << "the string was read";
    } catch (const ConditionError& error) {
        EXPECT_EQ(error.message(), R"(The condition ParameterQuery "[Parameter_X1] == "1"" cannot be read at )"
                                   R"(character 16: "==" is not an operator.)");
    }
}

TEST(ConditionStringParameters, TagsNameTheirColumn)
{
    EXPECT_EQ(reporter::parameterColumn(u"-Parameter_X1-Region"), QString("Parameter_X1"));
    EXPECT_EQ(reporter::parameterColumn(u"-Parameter_Y3-"), QString("Parameter_Y3"));
    EXPECT_EQ(reporter::parameterColumn(u"-Parameter_Y4-Day"), std::nullopt);
    EXPECT_EQ(reporter::parameterColumn(u"Region"), std::nullopt);
    EXPECT_TRUE(reporter::isParameterItem(u"Sales-Parameter"));
    EXPECT_FALSE(reporter::isParameterItem(u"Sales-parameter"));
}

} // namespace
