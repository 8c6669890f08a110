// A sheet's cells read in one streaming pass, on inline XML.
#include "platform/workbook/SheetData.h"
#include "platform/workbook/SheetWrites.h"

#include "platform/workbook/CellReference.h"

#include "case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using testing::HasSubstr;

namespace {

std::string sheetXml(const std::string& sheetData, const std::string& before = "")
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + before + "<sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

class SheetDataTest : public testing::Test {
protected:
    SharedStrings m_shared = SharedStrings::parse(
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>shared zero</t></si>"
        "<si><r><t>rich </t></r><r><t>one</t></r></si></sst>",
        "test");

    SheetData parse(const std::string& sheetData, const std::string& before = "", bool date1904 = false)
    {
        return SheetData::parse(sheetXml(sheetData, before), m_shared, date1904, "sheet under test");
    }
};

struct ValueCase {
    const char* name;
    const char* cell; // a <c> element at A1
    CellKind kind;
    double number;
    const char* text;
    bool formula;
};

void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.name;
}

const ValueCase valueCases[] = {
    {"a number", R"(<c r="A1"><v>12.5</v></c>)", CellKind::Number, 12.5, "", false},
    {"a number with an explicit type", R"(<c r="A1" t="n"><v>-1E-3</v></c>)", CellKind::Number, -0.001, "", false},
    {"a shared string", R"(<c r="A1" t="s"><v>0</v></c>)", CellKind::Text, 0, "shared zero", false},
    {"a rich shared string", R"(<c r="A1" t="s"><v>1</v></c>)", CellKind::Text, 0, "rich one", false},
    {"an inline string", R"(<c r="A1" t="inlineStr"><is><t>inline</t></is></c>)", CellKind::Text, 0, "inline", false},
    {"a rich inline string", R"(<c r="A1" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c>)", CellKind::Text,
     0, "ab", false},
    {"an empty inline string is text", R"(<c r="A1" t="inlineStr"><is><t/></is></c>)", CellKind::Text, 0, "", false},
    {"a formula's cached text", R"(<c r="A1" t="str"><f>"x"&amp;B1</f><v>x1</v></c>)", CellKind::Text, 0, "x1", true},
    {"a formula's cached number", R"(<c r="A1"><f>B1*2</f><v>4</v></c>)", CellKind::Number, 4, "", true},
    {"a formula without a cached value is empty", R"(<c r="A1"><f>B1*2</f><v></v></c>)", CellKind::Empty, 0, "", true},
    {"true", R"(<c r="A1" t="b"><v>1</v></c>)", CellKind::Boolean, 1, "", false},
    {"false", R"(<c r="A1" t="b"><v>0</v></c>)", CellKind::Boolean, 0, "", false},
    {"an error value", R"(<c r="A1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)", CellKind::Error, 0, "#DIV/0!", true},
    {"an ISO date", R"(<c r="A1" t="d"><v>2024-03-05T12:00:00</v></c>)", CellKind::Number, 45356.5, "", false},
    {"a styled cell without a value", R"(<c r="A1" s="1"/>)", CellKind::Empty, 0, "", false},
};

class CellValueKinds : public SheetDataTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(CellValueKinds, ReadAsTheProgramShowsThem)
{
    const ValueCase& c = GetParam();
    const SheetData data = parse(std::string("<row r=\"1\">") + c.cell + "</row>");
    const SheetData::Entry* entry = data.find(1, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(SheetData::kind(*entry), c.kind);
    if (c.kind == CellKind::Number || c.kind == CellKind::Boolean) {
        EXPECT_EQ(entry->value.number, c.number);
    }
    EXPECT_EQ(data.text(*entry), c.text);
    EXPECT_EQ(SheetData::hasFormula(*entry), c.formula);
}

INSTANTIATE_TEST_SUITE_P(Table, CellValueKinds, testing::ValuesIn(valueCases), caseName<ValueCase>);

TEST_F(SheetDataTest, CellsAndRowsWithoutReferencesFollowThePreviousOne)
{
    const SheetData data = parse(R"(<row r="2"><c><v>1</v></c><c r="D2"><v>2</v></c><c><v>3</v></c></row>)"
                                 R"(<row><c><v>4</v></c></row>)");
    ASSERT_NE(data.find(2, 1), nullptr);
    EXPECT_EQ(data.find(2, 1)->value.number, 1);
    EXPECT_EQ(data.find(2, 4)->value.number, 2);
    EXPECT_EQ(data.find(2, 5)->value.number, 3);
    ASSERT_NE(data.find(3, 1), nullptr);
    EXPECT_EQ(data.find(3, 1)->value.number, 4);
    EXPECT_EQ(data.find(2, 2), nullptr);
}

TEST_F(SheetDataTest, TheUsedRangeEndsAtTheLastCell)
{
    const SheetData data = parse(R"(<row r="3"><c r="B3" s="1"/></row><row r="7"><c r="E7"><v>1</v></c></row>)"
                                 R"(<row r="9"/>)");
    EXPECT_EQ(data.lastRow(), 7);
    EXPECT_EQ(data.lastColumn(), 5);
    const SheetData empty = parse("");
    EXPECT_EQ(empty.lastRow(), 0);
    EXPECT_EQ(empty.lastColumn(), 0);
}

TEST_F(SheetDataTest, CellsOutOfOrderAreFoundAndTheLastOfAPositionWins)
{
    const SheetData data = parse(R"(<row r="5"><c r="C5"><v>3</v></c><c r="A5"><v>1</v></c></row>)"
                                 R"(<row r="2"><c r="B2"><v>2</v></c></row><row r="5"><c r="C5"><v>9</v></c></row>)");
    EXPECT_EQ(data.find(5, 1)->value.number, 1);
    EXPECT_EQ(data.find(2, 2)->value.number, 2);
    EXPECT_EQ(data.find(5, 3)->value.number, 9);
    EXPECT_EQ(data.cellCount(), 3u);
}

TEST_F(SheetDataTest, TheFirstRowOrCellOutOfOrderIsNamed)
{
    const struct {
        const char* name;
        const char* sheetData;
        const char* outOfOrder;
    } cases[] = {
        {"in order, rows and cells numbered or not",
         R"(<row r="2"><c r="A2"/><c/><c r="D2"/></row><row><c/></row><row r="9"/>)", ""},
        {"a row before the one above it", R"(<row r="3"/><row r="2"/>)", "its rows are not in order"},
        {"a row twice", R"(<row r="3"/><row r="3"/>)", "its rows are not in order"},
        {"an empty cell before the one left of it", R"(<row r="4"><c r="C4" s="1"/><c r="B4"/></row>)",
         "the cells of its row 4 are not in order"},
        {"a cell twice, then rows out of order", R"(<row r="4"><c r="B4"/><c r="B4"/></row><row r="1"/>)",
         "the cells of its row 4 are not in order"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.sheetData).outOfOrder(), c.outOfOrder) << c.name;
}

TEST_F(SheetDataTest, CellsAreFoundInAnyOrderOfReadingAlsoAfterWritesInsertedCells)
{
    SheetData data = parse(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="D1"><v>4</v></c></row>)"
                           R"(<row r="2"><c r="A2"><v>5</v></c></row>)");
    const auto value = [&](std::int32_t row, std::int32_t column) {
        const SheetData::Entry* entry = data.find(row, column);
        return entry ? entry->value.number : -1.0;
    };
    struct Read {
        std::int32_t row, column;
        double expected; // -1: no cell
    };
    const Read inRowOrder[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, -1}, {1, 4, 4}, {2, 1, 5}, {2, 2, -1}};
    const Read backwards[] = {{2, 1, 5}, {1, 4, 4}, {1, 2, 2}, {1, 1, 1}};
    for (const auto& reads : {std::vector<Read>(std::begin(inRowOrder), std::end(inRowOrder)),
                              std::vector<Read>(std::begin(backwards), std::end(backwards))}) {
        for (const Read& read : reads)
            EXPECT_EQ(value(read.row, read.column), read.expected) << read.row << "," << read.column;
    }
}

TEST_F(SheetDataTest, EveryCellIsFoundWhateverTheOrderOfReading)
{
    // A sparse 40 x 30 grid: a cell holds row * 100 + column where (row * 7 + column * 3) % 5 != 0.
    const auto held = [](std::int32_t row, std::int32_t column) { return (row * 7 + column * 3) % 5 != 0; };
    std::string xml;
    for (std::int32_t row = 1; row <= 40; ++row) {
        xml += "<row r=\"" + std::to_string(row) + "\">";
        for (std::int32_t column = 1; column <= 30; ++column) {
            if (held(row, column))
                xml +=
                    "<c r=\"" + cellReference(row, column) + "\"><v>" + std::to_string(row * 100 + column) + "</v></c>";
        }
        xml += "</row>";
    }
    const SheetData data = parse(xml);
    std::vector<std::pair<std::int32_t, std::int32_t>> byRow, byColumn;
    for (std::int32_t row = 1; row <= 41; ++row) {
        for (std::int32_t column = 1; column <= 31; ++column)
            byRow.emplace_back(row, column);
    }
    for (std::int32_t column = 1; column <= 31; ++column) {
        for (std::int32_t row = 1; row <= 41; ++row)
            byColumn.emplace_back(row, column);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> backwards(byColumn.rbegin(), byColumn.rend());
    std::vector<std::pair<std::int32_t, std::int32_t>> shuffled = byRow;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
    for (const auto* order : {&byRow, &byColumn, &backwards, &shuffled}) {
        for (const auto& [row, column] : *order) {
            const SheetData::Entry* entry = data.find(row, column);
            const bool expected = row <= 40 && column <= 30 && held(row, column);
            ASSERT_EQ(entry != nullptr, expected) << row << "," << column;
            if (entry) {
                ASSERT_EQ(entry->value.number, row * 100 + column) << row << "," << column;
            }
        }
    }
}

// Short decimals take a faster way to their value: it must give, bit for bit, what the general
// conversion gives, and leave the rest (long, with exponent) to it.
TEST_F(SheetDataTest, ANumberReadsAsTheGeneralConversionReadsIt)
{
    std::mt19937 random(20261217);
    const auto digits = [&](int most) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, static_cast<std::size_t>(most))(random), '0');
        for (char& c : text)
            c = static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
        return text;
    };
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+7",
                                      "1.",
                                      "-.5",
                                      ".5",
                                      "0.1",
                                      "0.3",
                                      "4001.25",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000000000000123",
                                      "9007199254740993",
                                      "1e3"};
    while (texts.size() < 3000) {
        const int sign = std::uniform_int_distribution<int>(0, 3)(random);
        std::string text = sign == 0 ? "-" : sign == 1 ? "+" : "";
        std::string mantissa = digits(18);
        if (std::uniform_int_distribution<int>(0, 2)(random) > 0)
            mantissa += '.' + digits(24);
        if (mantissa.find_first_of("0123456789") == std::string::npos)
            continue; // no number
        text += mantissa;
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
            text += "e" + std::to_string(std::uniform_int_distribution<int>(-30, 30)(random));
        texts.push_back(text);
    }
    std::string xml;
    for (std::size_t i = 0; i < texts.size(); ++i)
        xml += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\"><v>" + texts[i] +
               "</v></c></row>";
    const SheetData data = parse(xml);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view unsigned_ = std::string_view(texts[i]).substr(texts[i][0] == '+' ? 1 : 0);
        double expected = 0;
        std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), expected);
        const SheetData::Entry* entry = data.find(static_cast<std::int32_t>(i) + 1, 1);
        ASSERT_NE(entry, nullptr) << texts[i];
        ASSERT_EQ(std::memcmp(&entry->value.number, &expected, sizeof expected), 0)
            << texts[i] << ": " << entry->value.number << " against " << expected;
    }
}

TEST_F(SheetDataTest, AnAbsentCellTakesItsRowStyleElseItsColumnStyle)
{
    const SheetData data = parse(R"(<row r="2" s="4" customFormat="1"/><row r="3" s="5"/>)",
                                 R"(<cols><col min="2" max="3" width="9" style="7"/></cols>)");
    EXPECT_EQ(data.styleOfAbsentCell(2, 2), 4u);
    EXPECT_EQ(data.styleOfAbsentCell(3, 2), 7u); // s without customFormat does not count
    EXPECT_EQ(data.styleOfAbsentCell(3, 4), 0u);
}

TEST(SheetWrites, AWriteIsFoundAgainAndALaterOneOfTheSameCellReplacesIt)
{
    SheetWrites writes;
    writes.set(4, 3, CellValue::ofNumber(5), 2);
    writes.set(1, 1, CellValue::ofText("first"), 0);
    writes.set(1, 1, CellValue::ofText("second"), 3);
    ASSERT_NE(writes.find(4, 3), nullptr);
    EXPECT_EQ(writes.find(4, 3)->value.number, 5);
    EXPECT_EQ(writes.find(4, 3)->style, 2u);
    EXPECT_EQ(writes.text(*writes.find(1, 1)), "second");
    EXPECT_EQ(writes.find(1, 1)->style, 3u);
    EXPECT_EQ(writes.find(3, 4), nullptr);
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes.lastRow(), 4);
    EXPECT_EQ(writes.lastColumn(), 3);
}

TEST(SheetWrites, ManyWritesInAnyOrderComeOutInRowAndColumnOrder)
{
    // Columns walked down first, as a table fill writes, past several growths of the index.
    SheetWrites writes;
    for (std::int32_t column = 300; column >= 1; --column) {
        for (std::int32_t row = 1; row <= 20; ++row)
            writes.set(row, column, CellValue::ofNumber(row * 1000 + column), 0);
    }
    for (std::int32_t row = 1; row <= 20; ++row) // written again: still one entry each
        writes.set(row, 7, CellValue::ofNumber(-row), 0);
    const auto ordered = writes.ordered();
    ASSERT_EQ(ordered.size(), 6000u);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i / 300 + 1), column = static_cast<std::int32_t>(i % 300 + 1);
        ASSERT_EQ(ordered[i]->row, row);
        ASSERT_EQ(ordered[i]->column, column);
        EXPECT_EQ(ordered[i]->value.number, column == 7 ? -row : row * 1000 + column);
        EXPECT_EQ(writes.find(row, column), ordered[i]);
    }
}

struct BadCase {
    const char* name;
    const char* sheetData;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

const BadCase badCases[] = {
    {"a reference with a character that is no letter", R"(<row r="1"><c r="@1"><v>1</v></c></row>)",
     "the cell reference \"@1\" is not valid"},
    {"row zero", R"(<row r="1"><c r="A0"><v>1</v></c></row>)", "the cell reference \"A0\" is not valid"},
    {"a column past XFD", R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", "the cell reference \"XFE1\" is not valid"},
    {"a row past the grid", R"(<row r="1048577"><c><v>1</v></c></row>)", "the row number \"1048577\" is not valid"},
    {"a number that is none", R"(<row r="1"><c r="A1"><v>12abc</v></c></row>)", "which is not a number"},
    {"a shared string that does not exist", R"(<row r="1"><c r="A1" t="s"><v>2</v></c></row>)",
     "shared string \"2\", which does not exist"},
    {"an unknown type", R"(<row r="1"><c r="A1" t="q"><v>1</v></c></row>)", "unknown type \"q\""},
    {"a boolean that is none", R"(<row r="1"><c r="A1" t="b"><v>2</v></c></row>)", "which is not a boolean"},
    {"XML that is not well formed", R"(<row r="1"><c r="A1"><v>1</c></row>)", "not well-formed XML"},
};

class BrokenSheet : public SheetDataTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BrokenSheet, ThrowsNamingTheSheetAndTheFault)
{
    try {
        parse(GetParam().sheetData);
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("sheet under test"));
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenSheet, testing::ValuesIn(badCases), caseName<BadCase>);

} // namespace
