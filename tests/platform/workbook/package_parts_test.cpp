// The small parts of a package, one at a time, on inline XML.
#include "platform/workbook/CalcChain.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/FormulaShift.h"
#include "platform/workbook/SharedStrings.h"
#include "platform/workbook/Styles.h"
#include "platform/workbook/Tables.h"
#include "platform/workbook/TypedNumber.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookPart.h"
#include "platform/workbook/XmlText.h"

#include "case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform;
using testing::HasSubstr;

namespace {

const std::string mainNamespace = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// ---- cell references

struct ReferenceCase {
    const char* name;
    const char* reference;
    std::optional<CellPosition> expected;
};

void PrintTo(const ReferenceCase& c, std::ostream* out)
{
    *out << c.name;
}

const ReferenceCase referenceCases[] = {
    {"the first cell", "A1", CellPosition{1, 1}},
    {"absolute marks are allowed", "$B$7", CellPosition{7, 2}},
    {"lower case letters are allowed", "ab12", CellPosition{12, 28}},
    {"the last cell of the grid", "XFD1048576", CellPosition{1048576, 16384}},
    {"no row", "A", std::nullopt},
    {"no column", "12", std::nullopt},
    {"row zero", "A0", std::nullopt},
    {"a column past XFD", "XFE1", std::nullopt},
    {"a row past the grid", "A1048577", std::nullopt},
    {"four letters", "AAAA1", std::nullopt},
    {"a character that is no letter", "@1", std::nullopt},
    {"letters after the row", "A1B", std::nullopt},
    {"a blank in front", " A1", std::nullopt},
    {"empty", "", std::nullopt},
};

class CellReferenceText : public testing::TestWithParam<ReferenceCase> {};

TEST_P(CellReferenceText, ParsesOnlyInsideTheGrid)
{
    EXPECT_EQ(parseCellReference(GetParam().reference), GetParam().expected) << GetParam().reference;
}

INSTANTIATE_TEST_SUITE_P(Table, CellReferenceText, testing::ValuesIn(referenceCases), caseName<ReferenceCase>);

TEST(CellReference, ColumnNamesRunFromAToXfd)
{
    const std::pair<int, const char*> names[] = {{1, "A"},    {26, "Z"},    {27, "AA"},
                                                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [column, name] : names)
        EXPECT_EQ(columnName(column), name);
}

// ---- text typed as a number

struct TypedCase {
    const char* name;
    const char* text;
    std::optional<double> expected;
};

void PrintTo(const TypedCase& c, std::ostream* out)
{
    *out << c.name;
}

const TypedCase typedCases[] = {
    {"whole number", "42", 42},
    {"blanks around are trimmed", " \t-3.5 ", -3.5},
    {"a plus sign", "+7", 7},
    {"an exponent", "1e3", 1000},
    {"a signed upper case exponent", "2.5E-2", 0.025},
    {"a leading point", ".5", 0.5},
    {"a trailing point", "5.", 5},
    {"leading zeros", "007", 7},
    {"minus zero is zero", "-0", 0},
    {"empty", "", std::nullopt},
    {"only blanks", "   ", std::nullopt},
    {"a thousands separator", "1,000", std::nullopt},
    {"two points", "1.2.3", std::nullopt},
    {"an exponent without a mantissa", "e5", std::nullopt},
    {"an exponent without digits", "1e", std::nullopt},
    {"letters after digits", "12abc", std::nullopt},
    {"hexadecimal", "0x10", std::nullopt},
    {"infinity", "inf", std::nullopt},
    {"not a number", "nan", std::nullopt},
    {"a blank inside", "1 2", std::nullopt},
    {"a sign alone", "-", std::nullopt},
    {"a point alone", ".", std::nullopt},
    {"too large for a double", "1e400", std::nullopt},
    {"two signs", "--1", std::nullopt},
    {"a currency sign", "$5", std::nullopt},
    {"a percent sign", "5%", std::nullopt},
    {"a date", "2024/03/05", std::nullopt},
};

class TypedText : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, IsANumberOnlyInTheTypedForm)
{
    EXPECT_EQ(typedNumber(GetParam().text), GetParam().expected) << "\"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, TypedText, testing::ValuesIn(typedCases), caseName<TypedCase>);

// ---- _xHHHH_ escapes

TEST(XmlEscapes, DecodingGivesTheCharacters)
{
    EXPECT_EQ(decodeXmlEscapes("a_x0009_b"), "a\tb");
    EXPECT_EQ(decodeXmlEscapes("_x00e4_"), "\xC3\xA4"); // ä, hex in lower case
    EXPECT_EQ(decodeXmlEscapes("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decodeXmlEscapes("a_x005F_x0041_"), "a_x0041_"); // an escaped underscore
    EXPECT_EQ(decodeXmlEscapes("_x12_ and _xZZZZ_"), "_x12_ and _xZZZZ_");
}

TEST(XmlEscapes, EncodingEscapesWhatXmlCannotCarry)
{
    EXPECT_EQ(encodeXmlEscapes("\x01"), "_x0001_");
    EXPECT_EQ(encodeXmlEscapes("cr\rlf\n"), "cr_x000D_lf\n");
    EXPECT_EQ(encodeXmlEscapes("a_x0041_b"), "a_x005F_x0041_b");
    EXPECT_EQ(encodeXmlEscapes("tab\tstays"), "tab\tstays");
    EXPECT_EQ(encodeXmlEscapes("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(encodeXmlEscapes("\xC3\xA4\xF0\x9F\x98\x80"), "\xC3\xA4\xF0\x9F\x98\x80");
}

TEST(XmlEscapes, EncodedTextDecodesToTheOriginal)
{
    const std::string original = "\x01\x1F\r\n\t _x0041_ _ x \xC3\xA4";
    EXPECT_EQ(decodeXmlEscapes(encodeXmlEscapes(original)), original);
}

// ---- shared strings

TEST(SharedStrings, RichRunsJoinAndPhoneticGuidesAreLeftOut)
{
    const std::string xml = "<sst " + mainNamespace + R"(>
        <si><t>plain</t></si>
        <si><r><t>a</t></r><r><rPr><b/></rPr><t xml:space="preserve">bc </t></r><r><t>d</t></r></si>
        <si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh><phoneticPr fontId="1"/></si>
        <si/>
        <si><t>tab_x0009_here</t></si>
        <si><t xml:space="preserve">  </t></si>
    </sst>)";
    const SharedStrings strings = SharedStrings::parse(xml, "test");
    ASSERT_EQ(strings.size(), 6u);
    EXPECT_EQ(strings.at(0), "plain");
    EXPECT_EQ(strings.at(1), "abc d");
    EXPECT_EQ(strings.at(2), "漢字");
    EXPECT_EQ(strings.at(3), "");
    EXPECT_EQ(strings.at(4), "tab\there");
    EXPECT_EQ(strings.at(5), "  ");
}

TEST(SharedStrings, APrefixedNamespaceReadsTheSame)
{
    const SharedStrings strings = SharedStrings::parse(
        R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:t>one</x:t></x:si></x:sst>)",
        "test");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings.at(0), "one");
}

TEST(SharedStrings, XmlThatIsNotWellFormedThrowsNamingThePart)
{
    try {
        SharedStrings::parse("<sst><si><t>open</si></sst>", "The workbook \"w.xlsx\", part xl/sharedStrings.xml");
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("w.xlsx"));
        EXPECT_THAT(error.what(), HasSubstr("xl/sharedStrings.xml"));
        EXPECT_THAT(error.what(), HasSubstr("not well-formed"));
    }
}

// ---- styles and number formats

TEST(BuiltinFormats, TheFixedIdsHaveTheirCodesAndOthersAreGeneral)
{
    const std::pair<int, const char*> codes[] = {
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/?\?"},
        {14, "m/d/yyyy"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "m/d/yyyy h:mm"},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mmss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
        {5, "General"},
        {23, "General"},
        {36, "General"},
        {41, "General"},
        {44, "General"},
        {50, "General"},
        {163, "General"},
    };
    for (const auto& [id, code] : codes)
        EXPECT_EQ(builtinFormatCode(id), code) << "id " << id;
}

TEST(Styles, ACellStyleGivesItsCustomOrBuiltinFormatCode)
{
    const std::string xml = "<styleSheet " + mainNamespace + R"(>
        <numFmts count="4">
          <numFmt numFmtId="164" formatCode="yyyy/mm/dd"/>
          <numFmt numFmtId="165" formatCode="#,##0.000"/>
          <numFmt numFmtId="14" formatCode="mm-dd-yy"/>
          <numFmt numFmtId="5" formatCode="&quot;$&quot;#,##0"/>
        </numFmts>
        <cellStyleXfs count="1"><xf numFmtId="22"/></cellStyleXfs>
        <cellXfs count="8">
          <xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>
          <xf numFmtId="5"/><xf numFmtId="7"/><xf/><xf numFmtId="46"/>
        </cellXfs>
    </styleSheet>)";
    const Styles styles = Styles::parse(xml, "test");
    EXPECT_EQ(styles.formatCode(0), "General");
    EXPECT_EQ(styles.formatCode(1), "m/d/yyyy"); // a file's redefinition of 14 does not count
    EXPECT_EQ(styles.formatCode(2), "yyyy/mm/dd");
    EXPECT_EQ(styles.formatCode(3), "#,##0.000");
    EXPECT_EQ(styles.formatCode(4), "\"$\"#,##0"); // a locale format the file spells out
    EXPECT_EQ(styles.formatCode(5), "General");    // a locale format it does not
    EXPECT_EQ(styles.formatCode(6), "General");
    EXPECT_EQ(styles.formatCode(7), "[h]:mm:ss");
    EXPECT_EQ(styles.formatCode(8), "General"); // beyond cellXfs
}

TEST(Styles, AnInvalidNumberFormatIdThrows)
{
    EXPECT_THROW(Styles::parse("<styleSheet><cellXfs><xf numFmtId=\"x\"/></cellXfs></styleSheet>", "test"),
                 WorkbookError);
}

// ---- relationships and the workbook part

TEST(PartNames, RelationshipTargetsResolveAgainstTheirSource)
{
    EXPECT_EQ(resolvePartName("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolvePartName("xl/workbook.xml", "/xl/styles.xml"), "xl/styles.xml");
    EXPECT_EQ(resolvePartName("xl/worksheets/sheet1.xml", "../drawings/drawing1.xml"), "xl/drawings/drawing1.xml");
    EXPECT_EQ(resolvePartName("", "xl/workbook.xml"), "xl/workbook.xml");
    EXPECT_EQ(resolvePartName("xl/workbook.xml", "./sharedStrings.xml"), "xl/sharedStrings.xml");
    EXPECT_EQ(relationshipsPartOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationshipsPartOf(""), "_rels/.rels");
}

TEST(WorkbookPart, FullCalcOnLoadIsAddedToTheCalculationProperties)
{
    const std::string before = "<workbook " + mainNamespace + "><sheets/><calcPr calcId=\"124519\"/></workbook>";
    EXPECT_EQ(withFullCalcOnLoad(before, "test"),
              "<workbook " + mainNamespace + "><sheets/><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
}

TEST(WorkbookPart, MissingCalculationPropertiesAreInsertedBeforeTheExtensions)
{
    const std::string before = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<x:workbook "
                               "xmlns:x=\"urn:x\"><x:sheets/><x:definedNames/><x:extLst/></x:workbook>";
    EXPECT_EQ(withFullCalcOnLoad(before, "test"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<x:workbook "
              "xmlns:x=\"urn:x\"><x:sheets/><x:definedNames/><x:calcPr fullCalcOnLoad=\"1\"/><x:extLst/></x:workbook>");
}

TEST(WorkbookPart, AFalseRecalculationFlagIsTurnedOn)
{
    const std::string before = "<workbook><calcPr fullCalcOnLoad=\"0\"/></workbook>";
    EXPECT_EQ(withFullCalcOnLoad(before, "test"), "<workbook><calcPr fullCalcOnLoad=\"1\"/></workbook>");
}

// ---- calculation chain

TEST(TableColumns, ATypedNameIsMadeUniqueWithinItsTable)
{
    using Names = std::vector<std::string>;
    const struct {
        const char* name;
        Names names;
        std::size_t index;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"a free name", {"Item", "Qty"}, 1, "Count", "Count"},
        {"its own name", {"Item", "Qty"}, 1, "Qty", "Qty"},
        {"another column's name", {"Item", "Qty"}, 1, "Item", "Item2"},
        {"in another case", {"Item", "Qty"}, 1, "ITEM", "ITEM2"},
        {"in another case beyond Basic Latin", {"Größe", "Qty"}, 1, "GRÖßE", "GRÖßE2"},
        {"the next free number", {"Item", "Item2", "item3", "Qty"}, 3, "Item", "Item4"},
        {"an empty name", {"Item", "Qty"}, 1, "", "Column1"},
        {"an empty name where Column1 is taken", {"Column1", "Qty", "column2"}, 1, "", "Column3"},
        {"Column1 typed where it is taken", {"Column1", "Qty"}, 1, "Column1", "Column12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uniqueColumnName(c.names, c.index, c.typed), c.expected) << c.name;
}

TEST(CalcChain, RemovedFormulasLeaveTheChainAndTheNextEntryKeepsItsSheet)
{
    const std::string chain =
        "<calcChain " + mainNamespace +
        "><c r=\"B5\" i=\"1\"/><c r=\"B6\"/><c r=\"A1\" i=\"2\" l=\"1\"/><c r=\"B5\"/></calcChain>";
    const auto result = withoutCalcChainCells(chain, {{"1", {{5, 2}}}}, "test");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "<calcChain " + mainNamespace +
                           "><c r=\"B6\" i=\"1\"/><c r=\"A1\" i=\"2\" l=\"1\"/><c r=\"B5\"/></calcChain>");
}

TEST(CalcChain, AChainWithoutEntriesIsDropped)
{
    const std::string chain = "<calcChain " + mainNamespace + "><c r=\"B5\" i=\"1\"/></calcChain>";
    EXPECT_FALSE(withoutCalcChainCells(chain, {{"1", {{5, 2}}}}, "test"));
}

// ---- moving a formula

struct ShiftCase {
    const char* name;
    const char* formula;
    int rows, columns;
    const char* expected;
};

void PrintTo(const ShiftCase& c, std::ostream* out)
{
    *out << c.name;
}

const ShiftCase shiftCases[] = {
    {"relative references move", "A1+B2", 1, 1, "B2+C3"},
    {"absolute parts stay", "$A$1+A$1+$A1", 2, 3, "$A$1+D$1+$A3"},
    {"ranges move at both ends", "SUM(A1:B2)", 1, 0, "SUM(A2:B3)"},
    {"references into other sheets move", "Sheet2!A1+'My Sheet'!C3", 0, 1, "Sheet2!B1+'My Sheet'!D3"},
    {"texts stay", "\"A1\"&A1", 1, 0, "\"A1\"&A2"},
    {"function names stay", "LOG10(A1)+ATAN2(A1,B1)", 1, 0, "LOG10(A2)+ATAN2(A2,B2)"},
    {"column ranges move by columns", "SUM(A:B)", 5, 1, "SUM(B:C)"},
    {"row ranges move by rows", "SUM($1:2)", 1, 5, "SUM($1:3)"},
    {"structured references stay", "SUM(Table1[Amount])+A1", 1, 0, "SUM(Table1[Amount])+A2"},
    {"names and numbers stay", "_xlfn.STDEV.S(A1:A3)*1.5E+3+TRUE", 1, 0, "_xlfn.STDEV.S(A2:A4)*1.5E+3+TRUE"},
    {"a reference pushed off the sheet is an error", "A1-1", -1, 0, "#REF!-1"},
    {"a sheet name that looks like a cell stays", "AB1!A1", 1, 0, "AB1!A2"},
};

class FormulaMove : public testing::TestWithParam<ShiftCase> {};

TEST_P(FormulaMove, ShiftsRelativeReferencesOnly)
{
    const ShiftCase& c = GetParam();
    EXPECT_EQ(shiftFormula(c.formula, c.rows, c.columns), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaMove, testing::ValuesIn(shiftCases), caseName<ShiftCase>);

} // namespace
