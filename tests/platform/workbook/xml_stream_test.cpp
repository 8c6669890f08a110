// Our XML scanner against expat: the same events for well-formed documents, a refusal for the
// ones that are not.
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlStream.h"
#include "platform/workbook/ZipPackage.h"

#include "case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>

using namespace platform;
using testing::HasSubstr;

namespace {

// Every event as text; adjacent pieces of text joined, as the engines may split them differently.
class Recorder : public XmlStreamHandler {
public:
    // Attributes are logged in the order the engine hands them over, so a difference in order
    // fails the comparison as well. The brackets keep an empty value or blanks at the edge of a
    // value visible.
    void startElement(std::string_view name, const XmlAttributes& attributes) override
    {
        m_log += "<" + std::string(name);
        for (const XmlAttribute& attribute : attributes)
            m_log += " " + std::string(attribute.name) + "=[" + std::string(attribute.value) + "]";
        m_log += ">";
    }
    // An empty element is logged as a start and an end, so `<a/>` and `<a></a>` both read
    // `<a></a>`.
    void endElement(std::string_view name) override { m_log += "</" + std::string(name) + ">"; }
    // Nothing marks where one piece ends, which makes "x" then "y" equal to "xy".
    void text(std::string_view piece) override { m_log += piece; }
    // The answer does not depend on the element, so blanks between elements take part in the
    // comparison too.
    bool wantsText() const override { return true; }
    const std::string& log() const { return m_log; }

private:
    // Grows with each event and is not cleared, so each parse needs a Recorder of its own.
    std::string m_log;
};

// Parses with the engine asked for and returns the log. A refusal leaves as the exception of
// parseXmlStream, and what was logged up to then is lost with the recorder.
std::string events(std::string_view xml, XmlEngine engine)
{
    Recorder recorder;
    parseXmlStream(xml, recorder, "test", engine);
    return recorder.log();
}

// The document is a C string and ends at its first zero byte, so a document with zero bytes cannot
// be a row. The UTF-16 test builds its text with an explicit length for that reason.
struct XmlCase {
    const char* name;
    const char* xml;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const XmlCase& c, std::ostream* out)
{
    *out << c.name;
}

// The piece tests at the end run over these rows too. Some rows rest on XML's normalization: in an
// attribute a literal tab or line end becomes a blank, so "a\tb\r\nc\nd" reads "a b c d", while
// the tab from &#9; stays a tab. In text, \r\n and a lone \r both become \n. The CDATA row ends in
// two brackets of content before the closing mark and gives the text x<b>&amp;]]y.
const XmlCase wellFormed[] = {
    {"a bare element", "<a/>"},
    {"a declaration and a byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>x</a>"},
    {"comments and processing instructions around", "<!-- c --><?pi data?><a><!----><?p?>t</a><!-- end --> \n"},
    {"references in text", "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;</a>"},
    {"references and blanks in attributes", "<a x=\"&amp;&#9;1\" y='\"' z=\"a\tb\r\nc\nd\"/>"},
    {"blanks around the equals sign", "<a x = \"1\"\ty\n=\n'2' ></a >"},
    {"line ends in text", "<a>one\r\ntwo\rthree\nfour</a>"},
    {"a CDATA section", "<a>x<![CDATA[<b>&amp;]]]]>y</a>"},
    {"prefixed names", "<x:a xmlns:x=\"urn:x\"><x:b x:r=\"1\"/></x:a>"},
    {"text beyond ASCII", "<a \xC3\xA4=\"\xE2\x82\xAC\">\xE6\xBC\xA2\xF0\x9F\x98\x80</a>"},
    {"greater-than signs in text", "<a>a > b ]] ></a>"},
    {"a deep nest", "<a><b><c><d/></c></b><b/></a>"},
    {"a cell as the program writes it",
     "<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x </t></is></c>"},
};

class WellFormedXml : public testing::TestWithParam<XmlCase> {};

TEST_P(WellFormedXml, GivesTheEventsExpatGives)
{
    // An owned copy, which both parses then view.
    const std::string xml = GetParam().xml;
    Recorder scanned;
    // A false result means the scanner left the document to expat, and comparing the logs would
    // then say nothing about the scanner.
    ASSERT_TRUE(scanXml(xml, scanned, "test")); // not left to expat
    EXPECT_EQ(scanned.log(), events(xml, XmlEngine::Expat));
}

INSTANTIATE_TEST_SUITE_P(Table, WellFormedXml, testing::ValuesIn(wellFormed), caseName<XmlCase>);

const XmlCase malformed[] = {
    {"an empty document", ""},
    {"only blanks", "   "},
    {"a mismatched end tag", "<a><b></a></b>"},
    {"an unclosed element", "<a><b></b>"},
    {"an unclosed start tag", "<a x=\"1\""},
    {"an attribute without quotes", "<a x=1/>"},
    {"a duplicate attribute", "<a x=\"1\" x=\"2\"/>"},
    {"an attribute without a value", "<a x/>"},
    {"attributes without a blank between", "<a x=\"1\"y=\"2\"/>"},
    {"an undefined entity", "<a>&nbsp;</a>"},
    {"an ampersand alone", "<a>fish & chips</a>"},
    {"a less-than sign in an attribute", "<a x=\"<\"/>"},
    {"a reference to character zero", "<a>&#0;</a>"},
    {"a reference to a surrogate", "<a>&#xD800;</a>"},
    {"a reference beyond Unicode", "<a>&#x110000;</a>"},
    {"a control character in text", "<a>\x01</a>"},
    {"a control character in an attribute", "<a x=\"\x02\"/>"},
    {"a byte that is not UTF-8", "<a>\xFF</a>"},
    {"an overlong UTF-8 sequence", "<a>\xC0\x80</a>"},
    {"a truncated UTF-8 sequence", "<a>\xE2\x82</a>"},
    {"text before the root", "x<a/>"},
    {"text after the root", "<a/>x"},
    {"two roots", "<a/><b/>"},
    {"the CDATA end in text", "<a>]]></a>"},
    {"two dashes in a comment", "<a><!-- a -- b --></a>"},
    {"an unclosed comment", "<a><!-- </a>"},
    {"an unclosed CDATA section", "<a><![CDATA[x</a>"},
    {"a declaration that is not at the start", "<a><?xml version=\"1.0\"?></a>"},
    {"a name starting with a digit", "<1a/>"},
    {"a name with a character names cannot hold", "<a\xE2\x80\x8B/>"},
    {"a byte order mark inside a name", "<a\xEF\xBB\xBF/>"},
    {"a name with a character beyond the Basic Multilingual Plane", "<\xF0\x90\x80\x80/>"},
    {"a slash that closes nothing", "<a / >"},
    {"a declaration inside an element", "<a><!ELEMENT a ANY></a>"},
};

class MalformedXml : public testing::TestWithParam<XmlCase> {};

TEST_P(MalformedXml, IsRefusedAsExpatRefusesIt)
{
    const std::string xml = GetParam().xml;
    // Expat is asked first, which shows that the row really is malformed and not just something
    // the scanner is too strict about.
    EXPECT_THROW(events(xml, XmlEngine::Expat), WorkbookError) << "expat took it";
    try {
        Recorder recorder;
        // The label holds quotes and a comma like a real one. It has to come back unchanged at the
        // head of the message.
        scanXml(xml, recorder, "The workbook \"w.xlsx\", part p.xml");
        // Reached when the scanner returns at all: handing the document to expat by returning
        // false counts as a failure here, just as accepting it does.
        FAIL() << "the scanner took it";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("The workbook \"w.xlsx\", part p.xml is not well-formed XML (line 1)"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedXml, testing::ValuesIn(malformed), caseName<XmlCase>);

// Encodes one code point, choosing one to four bytes by its range. U+20AC lies below 0x10000 and
// takes three: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC. Surrogates and values
// above 0x10FFFF are not checked, so the caller has to keep them out.
std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Turns a refusal into false. An exception of another type is no verdict on the document and
// passes through to fail the test.
bool takes(const std::string& xml, XmlEngine engine)
{
    try {
        events(xml, engine);
        return true;
    } catch (const WorkbookError&) {
        return false;
    }
}

// False stands both for a refusal and for a document left to expat. In the name test either one is
// a disagreement when expat takes the name.
bool scannerTakes(const std::string& xml)
{
    try {
        Recorder recorder;
        return scanXml(xml, recorder, "test");
    } catch (const WorkbookError&) {
        return false;
    }
}

// A part goes to the scanner or, when large, to expat: both must take the same names.
TEST(XmlScanner, TakesTheNameCharactersThatExpatTakes)
{
    // Differences are gathered in one text, so a single run reports the whole set instead of one
    // failure at a time.
    std::ostringstream disagreements;
    // Each code point up to U+FFFF is tried, and above that one in 255 to keep the run short. As
    // 255 is not a divisor of 256, the low byte changes from step to step: 0x10000, 0x100FF,
    // 0x101FE.
    for (char32_t c = 0x80; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0xFF) {
        // Surrogates have no valid UTF-8 form, so they are no test of name characters.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // Each character is tried in both places because XML lets some continue a name but not
        // start one, such as the middle dot U+00B7.
        const std::string asStart = "<" + utf8(c) + "/>";
        const std::string asLater = "<a" + utf8(c) + "/>";
        if (scannerTakes(asStart) != takes(asStart, XmlEngine::Expat))
            disagreements << std::hex << "U+" << static_cast<std::uint32_t>(c) << " starting a name; ";
        if (scannerTakes(asLater) != takes(asLater, XmlEngine::Expat))
            disagreements << std::hex << "U+" << static_cast<std::uint32_t>(c) << " inside a name; ";
    }
    // Comparing with an empty text makes a failure print the list itself.
    EXPECT_EQ(disagreements.str(), "");
}

TEST(XmlScanner, AnErrorNamesItsLine)
{
    Recorder recorder;
    try {
        scanXml("<a>\n\n<b></a>", recorder, "test");
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("(line 3)"));
    }
}

TEST(XmlScanner, DocumentsItDoesNotReadGoToExpat)
{
    // The entity is declared in the document's own DOCTYPE, so its text can be given only by an
    // engine that reads the declaration.
    const std::string doctype = "<!DOCTYPE a [<!ENTITY e \"entity\">]><a>&e;</a>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>";
    // The length is given because the text holds zero bytes: a two-byte mark and four characters
    // of two bytes each make 10.
    const std::string utf16 = std::string("\xFF\xFE<\0a\0/\0>\0", 10);
    for (const std::string& xml : {doctype, latin1, utf16}) {
        Recorder scanned;
        EXPECT_FALSE(scanXml(xml, scanned, "test"));
        // Events given before giving up would reach the handler a second time when expat starts
        // from the beginning.
        EXPECT_EQ(scanned.log(), ""); // no event before it gave up
    }
    // The automatic engine gives the handler UTF-8 whatever the encoding of the document: the
    // single byte E4 of Latin-1 arrives as C3 A4.
    EXPECT_EQ(events(doctype, XmlEngine::Automatic), "<a>entity</a>");
    EXPECT_EQ(events(latin1, XmlEngine::Automatic), "<a>\xC3\xA4</a>");
    EXPECT_EQ(events(utf16, XmlEngine::Automatic), "<a></a>");
}

TEST(XmlScanner, EveryXmlPartOfTheFixtureWorkbooksGivesExpatsEvents)
{
    const std::filesystem::path folders[] = {std::filesystem::path(TABULARIX_SOURCE_DIR) /
                                                 "tests/platform/workbook/fixtures",
                                             std::filesystem::path(TABULARIX_EXCEL_MADE_DIR)};
    int parts = 0;
    for (const auto& folder : folders) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            // Compared with its case, so a file ending in .XLSX is passed over.
            const std::string extension = file.path().extension().string();
            if (extension != ".xlsx" && extension != ".xlsm")
                continue;
            const ZipPackage package(file.path());
            for (const std::string& name : package.entryNames()) {
                if (!name.ends_with(".xml") && !name.ends_with(".rels") && !name.ends_with(".vml"))
                    continue;
                const std::string xml = package.read(name);
                Recorder scanned;
                // The part's name serves as the label, so an exception tells which part was
                // refused. The assertion ends the test at the first part the scanner leaves to
                // expat.
                ASSERT_TRUE(scanXml(xml, scanned, name)) << file.path() << ": " << name;
                EXPECT_EQ(scanned.log(), events(xml, XmlEngine::Expat)) << file.path() << ": " << name;
                ++parts;
            }
        }
    }
    // Without a lower bound, empty folders or a filter that matches nothing would let the test
    // pass with no part compared.
    EXPECT_GT(parts, 100);
}

// ---- A part in pieces

// Gives `xml` in pieces of `size` bytes.
XmlPieces inPieces(const std::string& xml, std::size_t size)
{
    // The lambda holds its own copy of the text, so the pieces stay valid after the argument is
    // gone. The last piece may be shorter: 7 bytes in pieces of 3 come as 3, 3 and 1. An empty
    // text gives no piece, and a size of 0 would loop for ever.
    return {[xml, size](const std::function<void(std::string_view)>& piece) {
                for (std::size_t offset = 0; offset < xml.size(); offset += size)
                    piece(std::string_view(xml).substr(offset, size));
            },
            xml.size()};
}

// Pieces of 3 bytes cut through tags, references and multi-byte characters. The two limits are
// handed on as they are: `wholeLimit` decides between parsing whole and streaming, and
// `markupLimit` bounds one piece of markup.
std::string streamedEvents(const std::string& xml, std::size_t wholeLimit, std::size_t markupLimit = 1 << 20)
{
    Recorder recorder;
    parseXmlPieces(inPieces(xml, 3), recorder, "test", wholeLimit, markupLimit);
    return recorder.log();
}

TEST(XmlPieces, APartParsedWholeOrStreamedGivesTheSameEvents)
{
    for (const XmlCase& c : wellFormed) {
        // Expat on the undivided text is the yardstick for both ways.
        const std::string expected = events(c.xml, XmlEngine::Expat);
        EXPECT_EQ(streamedEvents(c.xml, 1 << 20), expected) << c.name; // whole
        EXPECT_EQ(streamedEvents(c.xml, 4), expected) << c.name;       // streamed
    }
}

TEST(XmlPieces, APartWithANameExpatRefusesIsRefusedWholeOrStreamed)
{
    // In pieces of 3 the mark EF BB BF is itself cut: the second piece ends with EF and the third
    // starts with BB BF. The name has to be judged across that border.
    const std::string xml = "<a><b\xEF\xBB\xBF x=\"1\"/></a>";
    EXPECT_THROW(streamedEvents(xml, 1 << 20), WorkbookError); // whole
    EXPECT_THROW(streamedEvents(xml, 4), WorkbookError);       // streamed
}

TEST(XmlPieces, AStreamedPartRefusesMarkupBeyondItsBoundButNotLongText)
{
    const std::string longText = "<a><b>" + std::string(5000, 'y') + "</b></a>";
    // The text is nearly five times the markup bound of 1024 and still passes, as the bound does
    // not count text between tags.
    EXPECT_EQ(streamedEvents(longText, 16, 1024), "<a><b>" + std::string(5000, 'y') + "</b></a>");
    const std::string longAttribute = "<a><b x=\"" + std::string(5000, 'y') + "\"/></a>";
    // The same 5000 bytes inside one start tag go beyond the bound, and the message names both the
    // part and the bound.
    EXPECT_THAT(
        [&] { streamedEvents(longAttribute, 16, 1024); },
        testing::ThrowsMessage<WorkbookError>(HasSubstr("test holds a tag or other markup of more than 1024 bytes")));
    // The end tag that does not match is refused while streaming too, with the label at the head
    // of the message.
    EXPECT_THAT([&] { streamedEvents("<a><b></a>", 4); },
                testing::ThrowsMessage<WorkbookError>(HasSubstr("test is not well-formed XML")));
}

} // namespace
