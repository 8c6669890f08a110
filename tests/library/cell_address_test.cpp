#include "library/CellAddress.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace library {
void PrintTo(const CellAddress& address, std::ostream* out)
{
    *out << "(column " << address.column << ", row " << address.row << ")";
}
} // namespace library

using library::CellAddress;

namespace {

struct ParseCase {
    const char* reference;
    std::optional<CellAddress> expected;
};

const ParseCase parseCases[] = {
    {"A1", CellAddress{65, 1}},
    {"B3", CellAddress{66, 3}},
    {"b3", CellAddress{66, 3}},
    {"Z1", CellAddress{90, 1}},
    {"AA10", CellAddress{91, 10}},
    {"AB12", CellAddress{92, 12}},
    {"IV30000", CellAddress{320, 30000}},
    {"ZZ1", CellAddress{766, 1}},
    {"A32767", CellAddress{65, 32767}},
    {"A32768", std::nullopt}, // the row was a 16-bit signed number
    {"A0", std::nullopt},
    {"A", std::nullopt},
    {"", std::nullopt},
    {"AAA1", std::nullopt},
    {"$B$3", std::nullopt},
    {"B$3", std::nullopt},
    {" B3", std::nullopt},
    {"Sheet1!B3", std::nullopt},
    {"A1:B2", std::nullopt},
    {"B3 ", CellAddress{66, 3}}, // blanks around the row are forgiven
    {"B 3", CellAddress{66, 3}},
    {"B3 4", std::nullopt},
    {"B3.5", std::nullopt},
    {"1A", std::nullopt},
    {"A99999999999999999999", std::nullopt},
    {"-", std::nullopt}, // only the report engine's parser takes the dash
};

} // namespace

TEST(CellAddress, ParsesOneOrTwoLettersAndARowUpTo32767AndNothingElse)
{
    for (const ParseCase& c : parseCases)
        EXPECT_EQ(library::parseCellAddress(QString::fromLatin1(c.reference)), c.expected) << c.reference;
}

TEST(CellAddress, ARowPastTheImportsLastRowIsToldFromTheDigitsThatEndTheReference)
{
    const struct {
        const char* reference;
        bool past;
    } cases[] = {
        {"K100001", true},    {"A32768", true},        {"a32768", true},      {"$K$100001", true},
        {"B2:K100001", true}, {"Sheet1!K40000", true}, {"K 40000 ", true},    {"A99999999999999999999", true},
        {"A32767", false},    {"A032767", false},      {"AAA1", false},       {"K", false},
        {"", false},          {"100001", false},       {"K100001:B2", false}, {"B3.40000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::pastLastImportRow(QString::fromLatin1(c.reference)), c.past) << c.reference;
}

TEST(CellAddress, ReportParserTakesTheDashAsColumnAndRowZero)
{
    EXPECT_EQ(library::parseReportCellAddress(u"-"), (CellAddress{0, 0}));
    EXPECT_EQ(library::parseReportCellAddress(u"b7"), (CellAddress{66, 7}));
    EXPECT_EQ(library::parseReportCellAddress(u"--"), std::nullopt);
}

TEST(CellAddress, ReportParserCoversTheWholeSheet)
{
    const ParseCase cases[] = {
        {"B7", CellAddress{66, 7}},
        {"Z1", CellAddress{90, 1}},
        {"AA1", CellAddress{91, 1}},
        {"AB12", CellAddress{92, 12}},
        {"IV30000", CellAddress{320, 30000}},
        {"A32768", CellAddress{65, 32768}},
        {"xfd1048576", CellAddress{16384 + 64, 1048576}},
        {"AAA1", CellAddress{703 + 64, 1}},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"A0", std::nullopt},
        {"", std::nullopt},
        {"A", std::nullopt},
        {"7", std::nullopt},
        {"ABCD1", std::nullopt},
        {"A1:B2", std::nullopt},
        {"$A$1", std::nullopt},
        {"A$1", std::nullopt},
        {" b7 ", CellAddress{66, 7}},
        {"Sheet1!A1", std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(library::parseReportCellAddress(QString::fromLatin1(c.reference)), c.expected) << c.reference;
}

TEST(CellAddress, ColumnLettersAreRebuiltFromTheColumnCode)
{
    const struct {
        int code;
        const char* letters;
    } cases[] = {{65, "A"}, {90, "Z"}, {91, "AA"}, {116, "AZ"}, {117, "BA"}, {320, "IV"}, {766, "ZZ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(library::columnLetters(c.code), QString::fromLatin1(c.letters)) << c.code;
        EXPECT_EQ(library::parseCellAddress(QString::fromLatin1(c.letters) + "1")->column, c.code) << c.letters;
    }
    EXPECT_EQ(library::cellAddressText(91, 10), "AA10");
}

TEST(CellAddress, ColumnCodesOutsideAToZZAreRefused)
{
    EXPECT_THROW(library::columnLetters(0), std::out_of_range);
    EXPECT_THROW(library::columnLetters(64), std::out_of_range);
    EXPECT_THROW(library::columnLetters(767), std::out_of_range);
}
