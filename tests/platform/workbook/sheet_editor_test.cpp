// Cell writes into a worksheet part, on inline XML: only the written cells and the cached results
// of formulas change.
#include "platform/workbook/SheetEditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform;
using testing::HasSubstr;

namespace {

const std::string head = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
const std::string tail = "</worksheet>";

std::string sheet(const std::string& body)
{
    return head + body + tail;
}

struct Write {
    CellPosition position;
    CellValue value;
    std::uint32_t style = 0;
};

SheetWrites writesOf(const std::vector<Write>& writes)
{
    SheetWrites result;
    for (const Write& write : writes)
        result.set(write.position.row, write.position.column, write.value, write.style);
    return result;
}

// The part as the merge gives it, fed whole and, to try every boundary, in pieces of one byte.
std::string editedXml(const std::string& xml, const std::vector<Write>& writes, const SheetEditOptions& options = {})
{
    const SheetWrites all = writesOf(writes);
    const std::string whole = editSheet(xml, all, "sheet under test", options);
    std::string bytewise;
    editSheet(
        XmlPieces{[&](const std::function<void(std::string_view)>& piece) {
            for (const char& c : xml)
                piece(std::string_view(&c, 1));
        }},
        all, "sheet under test", [&](std::string_view bytes) { bytewise.append(bytes); }, options);
    EXPECT_EQ(bytewise, whole) << "fed byte by byte";
    return whole;
}

std::string edited(const std::string& body, const std::vector<Write>& writes, const SheetEditOptions& options = {})
{
    return editedXml(sheet(body), writes, options);
}

SheetEdit editOf(const std::string& body, const std::vector<Write>& writes)
{
    return editSheet(XmlPieces{[xml = sheet(body)](const std::function<void(std::string_view)>& piece) { piece(xml); }},
                     writesOf(writes), "sheet under test", [](std::string_view) {});
}

Write number(int row, int column, double value, std::uint32_t style = 0)
{
    return {{row, column}, CellValue::ofNumber(value), style};
}
Write text(int row, int column, std::string value, std::uint32_t style = 0)
{
    return {{row, column}, CellValue::ofText(std::move(value)), style};
}

TEST(SheetEditor, ANumberReplacesTheValueTypeAndFormulaAndTakesTheWritesStyle)
{
    EXPECT_EQ(edited(R"(<sheetData><row r="2"><c r="B2" s="3" t="s"><v>0</v></c></row></sheetData>)",
                     {number(2, 2, 12.5, 3)}),
              sheet(R"(<sheetData><row r="2"><c r="B2" s="3"><v>12.5</v></c></row></sheetData>)"));
    EXPECT_EQ(edited(R"(<sheetData><row r="2"><c r="B2" s="3"><f>SUM(A1:A2)</f><v>3</v></c></row></sheetData>)",
                     {number(2, 2, 1e-7, 8)}),
              sheet(R"(<sheetData><row r="2"><c r="B2" s="8"><v>1e-07</v></c></row></sheetData>)"));
}

TEST(SheetEditor, TextGoesInAsAnInlineStringWithItsBlanksAndEscapes)
{
    EXPECT_EQ(edited(R"(<sheetData><row r="1"><c r="A1" s="1"><v>5</v></c></row></sheetData>)",
                     {text(1, 1, " a & <b>\r", 1)}),
              sheet(R"(<sheetData><row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve"> a &amp; )"
                    R"(&lt;b&gt;_x000D_</t></is></c></row></sheetData>)"));
}

TEST(SheetEditor, AnEmptyValueLeavesOnlyTheStyledCell)
{
    EXPECT_EQ(edited(R"(<sheetData><row r="1"><c r="A1" s="1" t="inlineStr"><is><t>x</t></is></c></row></sheetData>)",
                     {{{1, 1}, CellValue::empty(), 1}}),
              sheet(R"(<sheetData><row r="1"><c r="A1" s="1"/></row></sheetData>)"));
}

TEST(SheetEditor, NewRowsAndCellsAreInsertedInOrder)
{
    const std::string before = R"(<sheetData><row r="2"><c r="B2"><v>1</v></c><c r="D2"><v>2</v></c></row>)"
                               R"(<row r="5"><c r="A5"><v>3</v></c></row></sheetData>)";
    EXPECT_EQ(edited(before, {number(2, 3, 9), number(4, 1, 8), number(1, 2, 7), number(2, 5, 6), number(9, 1, 5)}),
              sheet(R"(<sheetData><row r="1"><c r="B1"><v>7</v></c></row>)"
                    R"(<row r="2"><c r="B2"><v>1</v></c><c r="C2"><v>9</v></c><c r="D2"><v>2</v></c>)"
                    R"(<c r="E2"><v>6</v></c></row><row r="4"><c r="A4"><v>8</v></c></row>)"
                    R"(<row r="5"><c r="A5"><v>3</v></c></row><row r="9"><c r="A9"><v>5</v></c></row></sheetData>)"));
}

TEST(SheetEditor, RowsAndCellsWithoutReferencesAreFoundWhereTheyFollow)
{
    EXPECT_EQ(edited(R"(<sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row></sheetData>)",
                     {number(1, 2, 20), number(2, 2, 30)}),
              sheet(R"(<sheetData><row><c><v>1</v></c><c><v>20</v></c></row>)"
                    R"(<row><c><v>3</v></c><c r="B2"><v>30</v></c></row></sheetData>)"));
}

TEST(SheetEditor, ANewCellTakesTheWritesStyle)
{
    EXPECT_EQ(
        edited(R"(<sheetData><row r="1" s="4" customFormat="1"/></sheetData>)", {number(1, 3, 1, 4), number(2, 3, 2)}),
        sheet(R"(<sheetData><row r="1" s="4" customFormat="1"><c r="C1" s="4"><v>1</v></c></row>)"
              R"(<row r="2"><c r="C2"><v>2</v></c></row></sheetData>)"));
}

TEST(SheetEditor, TheUsedRangeAndTheRowSpansGrowToTheNewCells)
{
    EXPECT_EQ(edited(R"(<dimension ref="B2:C3"/><sheetData><row r="2" spans="2:3"><c r="B2"><v>1</v></c></row>)"
                     R"(</sheetData>)",
                     {number(2, 5, 1), number(7, 1, 2)}),
              sheet(R"(<dimension ref="A2:E7"/><sheetData><row r="2" spans="2:5"><c r="B2"><v>1</v></c>)"
                    R"(<c r="E2"><v>1</v></c></row><row r="7"><c r="A7"><v>2</v></c></row></sheetData>)"));
    EXPECT_EQ(edited(R"(<dimension ref="A1"/><sheetData/>)", {number(3, 2, 1)}, {.templateHasCells = false}),
              sheet(R"(<dimension ref="B3"/><sheetData><row r="3"><c r="B3"><v>1</v></c></row></sheetData>)"));
}

TEST(SheetEditor, EverythingButTheWrittenCellStaysAsItWas)
{
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac\">\n"
        "  <!-- a comment -->\n"
        "  <x:sheetData>\n"
        "    <x:row r=\"1\" x14ac:dyDescent=\"0.25\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\"> "
        "kept </x:t></x:is></x:c><x:c r=\"B1\"><x:v>1</x:v></x:c></x:row>\n"
        "  </x:sheetData>\n"
        "  <x:mergeCells count=\"1\"><x:mergeCell ref=\"A1:A2\"/></x:mergeCells>\n"
        "  <?custom instruction?>\n"
        "</x:worksheet>";
    std::string expected = before;
    const std::string oldCell = "<x:c r=\"B1\"><x:v>1</x:v></x:c>";
    expected.replace(expected.find(oldCell), oldCell.size(),
                     "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>new</x:t></x:is></x:c>");
    EXPECT_EQ(editedXml(before, {text(1, 2, "new")}), expected);
}

TEST(SheetEditor, RemovedFormulasAreReported)
{
    const SheetEdit result =
        editOf(R"(<sheetData><row r="1"><c r="A1"><f>B1</f><v>1</v></c><c r="B1"><v>1</v></c></row>)"
               R"(</sheetData>)",
               {number(1, 1, 5), number(1, 2, 6)});
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.formulasRemoved, (std::vector<CellPosition>{{1, 1}}));
}

TEST(SheetEditor, AnOverwrittenSharedFormulaPassesItsTextToTheNextCellThatSharesIt)
{
    const struct {
        const char* name;
        const char* master; // the formula as C1 holds it
        const char* heir;   // as C2 takes it over
    } cases[] = {
        {"plain text", "A1*B1", "A2*B2"},
        {"references to characters", "IF(A1&lt;1,&quot;a&amp;b&quot;,B1)", "IF(A2&lt;1,\"a&amp;b\",B2)"},
        {"a CDATA section", R"(<![CDATA[A1&"<x>"]]>)", R"(A2&amp;"&lt;x&gt;")"},
        {"CDATA among references", R"(IF(A1&lt;1,<![CDATA["]]>]]&gt;<![CDATA["]]>,B1))", R"(IF(A2&lt;1,"]]&gt;",B2))"},
    };
    for (const auto& c : cases) {
        const std::string before = std::string(R"(<sheetData><row r="1"><c r="C1"><f t="shared" ref="C1:C3" si="0">)") +
                                   c.master +
                                   R"(</f><v>1</v></c></row>)"
                                   R"(<row r="2"><c r="C2"><f t="shared" si="0"/><v>2</v></c></row>)"
                                   R"(<row r="3"><c r="C3"><f t="shared" si="0"/><v>3</v></c></row></sheetData>)";
        EXPECT_EQ(edited(before, {number(1, 3, 10)}),
                  sheet(std::string(R"(<sheetData><row r="1"><c r="C1"><v>10</v></c></row>)"
                                    R"(<row r="2"><c r="C2"><f t="shared" si="0" ref="C2:C3">)") +
                        c.heir +
                        R"(</f></c></row>)"
                        R"(<row r="3"><c r="C3"><f t="shared" si="0"/></c></row></sheetData>)"))
            << c.name;
    }
}

TEST(SheetEditor, ALogicalValueGoesInAsABooleanCell)
{
    EXPECT_EQ(edited(R"(<sheetData><row r="1"><c r="A1" s="1" t="s"><v>5</v></c></row></sheetData>)",
                     {{{1, 1}, CellValue::ofBoolean(true), 1}, {{1, 2}, CellValue::ofBoolean(false), 0}}),
              sheet(R"(<sheetData><row r="1"><c r="A1" s="1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c></row>)"
                    R"(</sheetData>)"));
}

TEST(SheetEditor, AnOverwrittenMemberOfASharedFormulaLeavesTheOthersAlone)
{
    const std::string before =
        R"(<sheetData><row r="1"><c r="C1"><f t="shared" ref="C1:C2" si="0">A1</f><v>1</v></c></row>)"
        R"(<row r="2"><c r="C2"><f t="shared" si="0"/><v>2</v></c></row></sheetData>)";
    EXPECT_EQ(edited(before, {number(2, 3, 10)}),
              sheet(R"(<sheetData><row r="1"><c r="C1"><f t="shared" ref="C1:C2" si="0">A1</f></c></row>)"
                    R"(<row r="2"><c r="C2"><v>10</v></c></row></sheetData>)"));
}

TEST(SheetEditor, AWorkbookPartWithoutSheetDataGetsOne)
{
    EXPECT_EQ(edited(R"(<sheetPr/><dimension ref="A1"/><pageMargins/>)", {number(1, 1, 1)}),
              sheet(R"(<sheetPr/><dimension ref="A1"/><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                    R"(</sheetData><pageMargins/>)"));
}

TEST(SheetEditor, AnInvalidReferenceInThePartThrowsNamingIt)
{
    try {
        edited(R"(<sheetData><row r="1"><c r="1A"><v>1</v></c></row></sheetData>)", {number(1, 1, 1)});
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("sheet under test"));
        EXPECT_THAT(error.what(), HasSubstr("\"1A\""));
    }
}

TEST(SheetEditor, AChartSheetCannotTakeValuesButComesThroughUnwritten)
{
    EXPECT_THROW(editSheet("<chartsheet/>", writesOf({number(1, 1, 1)}), "sheet under test"), WorkbookError);
    EXPECT_FALSE(editSheet(XmlPieces{[](const auto& piece) { piece("<chartsheet><drawing/></chartsheet>"); }},
                           SheetWrites(), "sheet under test", [](std::string_view) {})
                     .changed);
}

TEST(SheetEditor, EveryFormulaLosesItsCachedResultAndKeepsItsFormula)
{
    struct Case {
        const char* name;
        std::string before, after;
    } const cases[] = {
        {"a plain formula", R"(<c r="A3" s="2"><f>SUM(A1:A2)</f><v>3</v></c>)",
         R"(<c r="A3" s="2"><f>SUM(A1:A2)</f></c>)"},
        {"a text result and its type", R"(<c r="A3" t="str"><f>"a"&amp;B1</f><v>ab</v></c>)",
         R"(<c r="A3"><f>"a"&amp;B1</f></c>)"},
        {"an error result, value metadata kept out", R"(<c r="A3" t="e" vm="1"><f>1/0</f><v>#DIV/0!</v></c>)",
         R"(<c r="A3"><f>1/0</f></c>)"},
        {"a dynamic array keeps its cell metadata", R"(<c r="A3" cm="1"><f t="array" ref="A3">B1:B1</f><v>1</v></c>)",
         R"(<c r="A3" cm="1"><f t="array" ref="A3">B1:B1</f></c>)"},
        {"a formula without a result stays", R"(<c r="A3"><f>1+1</f></c>)", R"(<c r="A3"><f>1+1</f></c>)"},
        {"a value stays", R"(<c r="A3" t="s"><v>0</v></c>)", R"(<c r="A3" t="s"><v>0</v></c>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edited("<sheetData><row r=\"3\">" + c.before + "</row></sheetData>", {}),
                  sheet("<sheetData><row r=\"3\">" + c.after + "</row></sheetData>"))
            << c.name;
    }
    // The cells that an array formula fills hold its results too.
    EXPECT_EQ(edited(R"(<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:A2">B1:B2*2</f><v>2</v></c></row>)"
                     R"(<row r="2"><c r="A2"><v>4</v></c><c r="B2"><v>2</v></c></row></sheetData>)",
                     {}),
              sheet(R"(<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:A2">B1:B2*2</f></c></row>)"
                    R"(<row r="2"><c r="A2"></c><c r="B2"><v>2</v></c></row></sheetData>)"));
}

TEST(SheetEditor, ASheetWithoutFormulasOrWritesComesOutUnchanged)
{
    const SheetEdit result = editOf(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)", {});
    EXPECT_FALSE(result.changed);
}

TEST(SheetEditor, WritesIntoRowsOrCellsOutOfOrderAreRefused)
{
    for (const char* body : {R"(<sheetData><row r="3"/><row r="2"/></sheetData>)",
                             R"(<sheetData><row r="1"><c r="C1"/><c r="B1"/></row></sheetData>)"}) {
        try {
            edited(body, {number(1, 1, 1)});
            ADD_FAILURE() << "no exception for " << body;
        } catch (const WorkbookError& error) {
            EXPECT_THAT(error.what(), HasSubstr("not in order"));
        }
    }
}

TEST(SheetEditor, APartInAnotherEncodingIsLeftAsItIsAndCannotBeWritten)
{
    std::string utf16 = "\xFF\xFE";
    for (const char c : sheet(R"(<sheetData><row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row></sheetData>)")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + sheet("<sheetData/>");
    for (const std::string& part : {utf16, latin1}) {
        EXPECT_FALSE(editSheet(XmlPieces{[&](const auto& piece) { piece(part); }}, SheetWrites(), "sheet under test",
                               [](std::string_view) {})
                         .changed);
        EXPECT_THROW(editSheet(part, writesOf({number(1, 1, 1)}), "sheet under test"), WorkbookError);
    }
}

TEST(SheetEditor, XmlThatEndsInsideAnElementIsRefused)
{
    EXPECT_THROW(editSheet(head + "<sheetData><row r=\"1\">", writesOf({number(1, 1, 1)}), "sheet under test"),
                 WorkbookError);
    EXPECT_THROW(editSheet(head + "<sheetData><row r=\"1\" ", SheetWrites(), "sheet under test"), WorkbookError);
}

TEST(SheetEditor, NumbersAreWrittenInTheirShortestExactForm)
{
    EXPECT_EQ(numberText(0.1), "0.1");
    EXPECT_EQ(numberText(42), "42");
    EXPECT_EQ(numberText(-1234.5678), "-1234.5678");
    EXPECT_EQ(numberText(1e21), "1e+21");
    EXPECT_EQ(numberText(45356.2549537037), "45356.2549537037");
    EXPECT_THROW(numberText(std::numeric_limits<double>::infinity()), WorkbookError);
}

} // namespace
