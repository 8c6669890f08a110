// Our own XML scanner: one pass over a UTF-8 document, giving the same events as expat and
// refusing what is not well formed (unbalanced or mismatched tags, a bad or unknown reference,
// a duplicate attribute, a control character, invalid UTF-8, text outside the root element).
// Documents with a DOCTYPE or another encoding are left to expat.
#include "platform/workbook/XmlStream.h"

#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace platform {

namespace {

// The four blanks that XML knows; std::isspace would also take vertical tab and form feed, and
// depends on the locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII bytes of names; a byte from 0x80 on starts a character checked by isNameCharacter.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// Takes any byte from 0x80 on, so a run of such bytes is collected first and its characters are
// checked afterwards in name().
bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The name characters beyond ASCII are those of XML 1.0 before its fifth edition (BaseChar and
// Ideographic start a name; CombiningChar, Digit and Extender may follow), which is the rule expat
// keeps. The fifth edition's wider rule would let this scanner take a name, U+FEFF in it for one,
// that expat refuses, so a part would be read when small and refused when large enough to go to
// expat. Nothing beyond the Basic Multilingual Plane is a name character under this rule.
struct CodeRange {
    // Both ends belong to the range, so a single character has equal ends, as in {0x386, 0x386}.
    std::uint32_t first;
    std::uint32_t last;
};

// Must stay sorted and free of overlaps, because inRanges searches it by halves.
constexpr CodeRange nameStartCharacters[] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x131},    {0x134, 0x13E},   {0x141, 0x148},   {0x14A, 0x17E},
    {0x180, 0x1C3},   {0x1CD, 0x1F0},   {0x1F4, 0x1F5},   {0x1FA, 0x217},   {0x250, 0x2A8},   {0x2BB, 0x2C1},
    {0x386, 0x386},   {0x388, 0x38A},   {0x38C, 0x38C},   {0x38E, 0x3A1},   {0x3A3, 0x3CE},   {0x3D0, 0x3D6},
    {0x3DA, 0x3DA},   {0x3DC, 0x3DC},   {0x3DE, 0x3DE},   {0x3E0, 0x3E0},   {0x3E2, 0x3F3},   {0x401, 0x40C},
    {0x40E, 0x44F},   {0x451, 0x45C},   {0x45E, 0x481},   {0x490, 0x4C4},   {0x4C7, 0x4C8},   {0x4CB, 0x4CC},
    {0x4D0, 0x4EB},   {0x4EE, 0x4F5},   {0x4F8, 0x4F9},   {0x531, 0x556},   {0x559, 0x559},   {0x561, 0x586},
    {0x5D0, 0x5EA},   {0x5F0, 0x5F2},   {0x621, 0x63A},   {0x641, 0x64A},   {0x671, 0x6B7},   {0x6BA, 0x6BE},
    {0x6C0, 0x6CE},   {0x6D0, 0x6D3},   {0x6D5, 0x6D5},   {0x6E5, 0x6E6},   {0x905, 0x939},   {0x93D, 0x93D},
    {0x958, 0x961},   {0x985, 0x98C},   {0x98F, 0x990},   {0x993, 0x9A8},   {0x9AA, 0x9B0},   {0x9B2, 0x9B2},
    {0x9B6, 0x9B9},   {0x9DC, 0x9DD},   {0x9DF, 0x9E1},   {0x9F0, 0x9F1},   {0xA05, 0xA0A},   {0xA0F, 0xA10},
    {0xA13, 0xA28},   {0xA2A, 0xA30},   {0xA32, 0xA33},   {0xA35, 0xA36},   {0xA38, 0xA39},   {0xA59, 0xA5C},
    {0xA5E, 0xA5E},   {0xA72, 0xA74},   {0xA85, 0xA8B},   {0xA8D, 0xA8D},   {0xA8F, 0xA91},   {0xA93, 0xAA8},
    {0xAAA, 0xAB0},   {0xAB2, 0xAB3},   {0xAB5, 0xAB9},   {0xABD, 0xABD},   {0xAE0, 0xAE0},   {0xB05, 0xB0C},
    {0xB0F, 0xB10},   {0xB13, 0xB28},   {0xB2A, 0xB30},   {0xB32, 0xB33},   {0xB36, 0xB39},   {0xB3D, 0xB3D},
    {0xB5C, 0xB5D},   {0xB5F, 0xB61},   {0xB85, 0xB8A},   {0xB8E, 0xB90},   {0xB92, 0xB95},   {0xB99, 0xB9A},
    {0xB9C, 0xB9C},   {0xB9E, 0xB9F},   {0xBA3, 0xBA4},   {0xBA8, 0xBAA},   {0xBAE, 0xBB5},   {0xBB7, 0xBB9},
    {0xC05, 0xC0C},   {0xC0E, 0xC10},   {0xC12, 0xC28},   {0xC2A, 0xC33},   {0xC35, 0xC39},   {0xC60, 0xC61},
    {0xC85, 0xC8C},   {0xC8E, 0xC90},   {0xC92, 0xCA8},   {0xCAA, 0xCB3},   {0xCB5, 0xCB9},   {0xCDE, 0xCDE},
    {0xCE0, 0xCE1},   {0xD05, 0xD0C},   {0xD0E, 0xD10},   {0xD12, 0xD28},   {0xD2A, 0xD39},   {0xD60, 0xD61},
    {0xE01, 0xE2E},   {0xE30, 0xE30},   {0xE32, 0xE33},   {0xE40, 0xE45},   {0xE81, 0xE82},   {0xE84, 0xE84},
    {0xE87, 0xE88},   {0xE8A, 0xE8A},   {0xE8D, 0xE8D},   {0xE94, 0xE97},   {0xE99, 0xE9F},   {0xEA1, 0xEA3},
    {0xEA5, 0xEA5},   {0xEA7, 0xEA7},   {0xEAA, 0xEAB},   {0xEAD, 0xEAE},   {0xEB0, 0xEB0},   {0xEB2, 0xEB3},
    {0xEBD, 0xEBD},   {0xEC0, 0xEC4},   {0xF40, 0xF47},   {0xF49, 0xF69},   {0x10A0, 0x10C5}, {0x10D0, 0x10F6},
    {0x1100, 0x1100}, {0x1102, 0x1103}, {0x1105, 0x1107}, {0x1109, 0x1109}, {0x110B, 0x110C}, {0x110E, 0x1112},
    {0x113C, 0x113C}, {0x113E, 0x113E}, {0x1140, 0x1140}, {0x114C, 0x114C}, {0x114E, 0x114E}, {0x1150, 0x1150},
    {0x1154, 0x1155}, {0x1159, 0x1159}, {0x115F, 0x1161}, {0x1163, 0x1163}, {0x1165, 0x1165}, {0x1167, 0x1167},
    {0x1169, 0x1169}, {0x116D, 0x116E}, {0x1172, 0x1173}, {0x1175, 0x1175}, {0x119E, 0x119E}, {0x11A8, 0x11A8},
    {0x11AB, 0x11AB}, {0x11AE, 0x11AF}, {0x11B7, 0x11B8}, {0x11BA, 0x11BA}, {0x11BC, 0x11C2}, {0x11EB, 0x11EB},
    {0x11F0, 0x11F0}, {0x11F9, 0x11F9}, {0x1E00, 0x1E9B}, {0x1EA0, 0x1EF9}, {0x1F00, 0x1F15}, {0x1F18, 0x1F1D},
    {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D},
    {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC},
    {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x2126, 0x2126},
    {0x212A, 0x212B}, {0x212E, 0x212E}, {0x2180, 0x2182}, {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3041, 0x3094},
    {0x30A1, 0x30FA}, {0x3105, 0x312C}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
};

// Characters allowed after the first one of a name, in addition to those above; the same sorting
// rule holds. U+00B7, for one, may follow but not start a name.
constexpr CodeRange laterNameCharacters[] = {
    {0xB7, 0xB7},     {0x2D0, 0x2D1},   {0x300, 0x345},   {0x360, 0x361},   {0x387, 0x387},   {0x483, 0x486},
    {0x591, 0x5A1},   {0x5A3, 0x5B9},   {0x5BB, 0x5BD},   {0x5BF, 0x5BF},   {0x5C1, 0x5C2},   {0x5C4, 0x5C4},
    {0x640, 0x640},   {0x64B, 0x652},   {0x660, 0x669},   {0x670, 0x670},   {0x6D6, 0x6E4},   {0x6E7, 0x6E8},
    {0x6EA, 0x6ED},   {0x6F0, 0x6F9},   {0x901, 0x903},   {0x93C, 0x93C},   {0x93E, 0x94D},   {0x951, 0x954},
    {0x962, 0x963},   {0x966, 0x96F},   {0x981, 0x983},   {0x9BC, 0x9BC},   {0x9BE, 0x9C4},   {0x9C7, 0x9C8},
    {0x9CB, 0x9CD},   {0x9D7, 0x9D7},   {0x9E2, 0x9E3},   {0x9E6, 0x9EF},   {0xA02, 0xA02},   {0xA3C, 0xA3C},
    {0xA3E, 0xA42},   {0xA47, 0xA48},   {0xA4B, 0xA4D},   {0xA66, 0xA71},   {0xA81, 0xA83},   {0xABC, 0xABC},
    {0xABE, 0xAC5},   {0xAC7, 0xAC9},   {0xACB, 0xACD},   {0xAE6, 0xAEF},   {0xB01, 0xB03},   {0xB3C, 0xB3C},
    {0xB3E, 0xB43},   {0xB47, 0xB48},   {0xB4B, 0xB4D},   {0xB56, 0xB57},   {0xB66, 0xB6F},   {0xB82, 0xB83},
    {0xBBE, 0xBC2},   {0xBC6, 0xBC8},   {0xBCA, 0xBCD},   {0xBD7, 0xBD7},   {0xBE7, 0xBEF},   {0xC01, 0xC03},
    {0xC3E, 0xC44},   {0xC46, 0xC48},   {0xC4A, 0xC4D},   {0xC55, 0xC56},   {0xC66, 0xC6F},   {0xC82, 0xC83},
    {0xCBE, 0xCC4},   {0xCC6, 0xCC8},   {0xCCA, 0xCCD},   {0xCD5, 0xCD6},   {0xCE6, 0xCEF},   {0xD02, 0xD03},
    {0xD3E, 0xD43},   {0xD46, 0xD48},   {0xD4A, 0xD4D},   {0xD57, 0xD57},   {0xD66, 0xD6F},   {0xE31, 0xE31},
    {0xE34, 0xE3A},   {0xE46, 0xE4E},   {0xE50, 0xE59},   {0xEB1, 0xEB1},   {0xEB4, 0xEB9},   {0xEBB, 0xEBC},
    {0xEC6, 0xEC6},   {0xEC8, 0xECD},   {0xED0, 0xED9},   {0xF18, 0xF19},   {0xF20, 0xF29},   {0xF35, 0xF35},
    {0xF37, 0xF37},   {0xF39, 0xF39},   {0xF3E, 0xF3F},   {0xF71, 0xF84},   {0xF86, 0xF8B},   {0xF90, 0xF95},
    {0xF97, 0xF97},   {0xF99, 0xFAD},   {0xFB1, 0xFB7},   {0xFB9, 0xFB9},   {0x20D0, 0x20DC}, {0x20E1, 0x20E1},
    {0x3005, 0x3005}, {0x302A, 0x302F}, {0x3031, 0x3035}, {0x3099, 0x309A}, {0x309D, 0x309E}, {0x30FC, 0x30FE},
};

bool inRanges(std::span<const CodeRange> ranges, std::uint32_t c)
{
    // Finds the first range that starts beyond `c`; the one before it is the only one that can
    // hold `c`. For 0xD7 that is {0xC0, 0xD6}, whose end is too low, so the answer is no. A `c`
    // below the first range finds begin(), which has no range before it.
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                        [](std::uint32_t code, const CodeRange& range) { return code < range.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

bool isNameCharacter(std::uint32_t c, bool first)
{
    return inRanges(nameStartCharacters, c) || (!first && inRanges(laterNameCharacters, c));
}

// Leaves out the surrogates U+D800 to U+DFFF, U+FFFE and U+FFFF, and the control characters other
// than tab, line feed and carriage return.
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'X' (0x58) into 'x' (0x78).
    // It also merges some characters that are not letters, a carriage return with '-' for one, so
    // it suits names whose characters have been checked, as both callers' have.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// Left to expat: we need not know every encoding or a document type's declarations.
struct LeaveToExpat {};

// Walks the document once with a single position, m_p, which the parsing methods move past what
// they have read. Names and raw attribute values are views into the document, which must therefore
// outlive the scan. Malformed input throws from wherever it is met, so the handler may have had
// events by then.
class Scanner {
public:
    Scanner(std::string_view xml, XmlStreamHandler& handler, const std::string& where)
        : m_begin(xml.data()), m_p(xml.data()), m_end(xml.data() + xml.size()), m_handler(handler), m_where(where)
    {
    }

    void run()
    {
        prolog();
        // Reads the root's start tag. An empty root such as <a/> leaves the stack empty, so the
        // loop below does not run.
        element();
        // One call handles one item of content; nesting lives in m_stack and not in recursion, so
        // deep documents do not use up the call stack.
        while (!m_stack.empty())
            content();
        epilog();
    }

private:
    [[noreturn]] void fail(const char* at, const std::string& what) const
    {
        const auto line = 1 + std::count(m_begin, std::min(at, m_end), '\n');
        throw WorkbookError(m_where + " is not well-formed XML (line " + std::to_string(line) + "): " + what);
    }

    bool startsWith(std::string_view text) const
    {
        // The length is compared first, so memcmp does not read beyond the end of the document.
        return static_cast<std::size_t>(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }

    // Tells whether it skipped anything, which callers need where a blank is required and not just
    // allowed.
    bool skipSpace()
    {
        const char* start = m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        return m_p != start;
    }

    // The place of `terminator` from the current position on; fails with `what` at the end of input.
    const char* find(std::string_view terminator, const char* what) const
    {
        const char* found = std::search(m_p, m_end, terminator.begin(), terminator.end());
        if (found == m_end)
            fail(m_end, what);
        return found;
    }

    // Reads a name in two steps: a quick run over bytes, then, if a byte beyond ASCII was among
    // them, a check of those characters against the tables.
    std::string_view name()
    {
        const char* start = m_p;
        if (m_p >= m_end || !isNameStart(static_cast<unsigned char>(*m_p)))
            fail(m_p, "a name was expected");
        // Collects the bits of all bytes in the name, so one test of 0x80 afterwards tells whether
        // the slower check is needed.
        unsigned char seen = 0;
        while (m_p < m_end && isNameChar(static_cast<unsigned char>(*m_p)))
            seen |= static_cast<unsigned char>(*m_p++);
        if (seen & 0x80) {
            for (const char* p = start; p < m_p;) {
                if (static_cast<unsigned char>(*p) < 0x80) {
                    ++p;
                    continue;
                }
                std::uint32_t code = 0;
                // The end of the name bounds the decoding, so a sequence cut short by an ASCII
                // byte is refused and does not reach into what follows.
                const char* next = utf8Character(p, m_p, &code);
                if (!isNameCharacter(code, p == start))
                    fail(p, "a character that names cannot hold");
                p = next;
            }
        }
        return std::string_view(start, static_cast<std::size_t>(m_p - start));
    }

    // Raw characters: no control character but tab and line ends, and valid UTF-8.
    void checkUtf8(const char* from, const char* to) const
    {
        // Used where the characters are checked but not passed on, as in comments and processing
        // instructions.
        for (const char* p = from; p < to;) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80) {
                if (c < 0x20 && !isSpace(static_cast<char>(c)))
                    fail(p, "a control character is not allowed");
                ++p;
                continue;
            }
            p = utf8Character(p, to);
        }
    }

    // Checks the multi-byte character at `p` and gives the place after it.
    const char* utf8Character(const char* p, const char* to, std::uint32_t* decoded = nullptr) const
    {
        const auto lead = static_cast<unsigned char>(*p);
        int length = 0;
        std::uint32_t code = 0;
        // The lead byte gives the length and the first payload bits. Continuation bytes (0x80 to
        // 0xBF) and 0xF8 and above match no case and fail.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            fail(p, "invalid UTF-8");
        }
        if (to - p < length)
            fail(p, "invalid UTF-8");
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(p[i]);
            if ((next & 0xC0) != 0x80)
                fail(p, "invalid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The smallest code for each length refuses overlong forms: C0 80 decodes to 0, which is
        // below 0x80. The second test refuses surrogates, U+FFFE, U+FFFF and codes beyond
        // U+10FFFF.
        if (code < smallest[length] || !isXmlChar(code))
            fail(p, "invalid UTF-8 or a character XML does not allow");
        if (decoded)
            *decoded = code;
        return p + length;
    }

    // A reference at `p` ('&'): its character(s) appended to `out`; gives the place after the ';'.
    const char* reference(const char* p, const char* to, std::string& out) const
    {
        const char* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(to - p)));
        // The limit leaves at most 11 characters between '&' and ';', enough for "#x10FFFF" and
        // "#1114111". It also keeps a stray '&' from claiming a ';' much further on.
        if (!semicolon || semicolon - p > 12)
            fail(p, "a reference without its ';'");
        const std::string_view body(p + 1, static_cast<std::size_t>(semicolon - p - 1));
        if (body == "lt") {
            out += '<';
        } else if (body == "gt") {
            out += '>';
        } else if (body == "amp") {
            out += '&';
        } else if (body == "quot") {
            out += '"';
        } else if (body == "apos") {
            out += '\'';
        } else if (body.size() >= 2 && body[0] == '#') {
            // XML allows just the small 'x' here; with "&#X41;" the 'X' is taken for a decimal
            // digit and refused below.
            const bool hex = body[1] == 'x';
            const std::string_view digits = body.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            if (digits.empty())
                fail(p, "an empty character reference");
            for (char d : digits) {
                // Stays -1 for a character that is no digit in the base at hand, so "&#4A;" is
                // refused and "&#x4A;" gives 'J'.
                int value = -1;
                if (d >= '0' && d <= '9')
                    value = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    value = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    value = d - 'A' + 10;
                if (value < 0)
                    fail(p, "an invalid character reference");
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
                // Tested after each digit, so the code is at most 0x10FFFF before the next
                // multiplication by 16 and cannot overflow 32 bits.
                if (code > 0x10FFFF)
                    fail(p, "a character reference beyond Unicode");
            }
            // A reference is no way round the character rules: "&#0;" and "&#xD800;" are refused
            // as the raw characters would be.
            if (!isXmlChar(code))
                fail(p, "a reference to a character XML does not allow");
            appendUtf8(out, code);
        } else {
            fail(p, "an undefined entity &" + std::string(body) + ";");
        }
        return semicolon + 1;
    }

    // Character data from..to as the application sees it: references replaced, line ends as "\n".
    // Checked always; built only when `keep`.
    void characterData(const char* from, const char* to, bool keep, std::string& out, bool cdata = false) const
    {
        for (const char* p = from; p < to;) {
            const auto c = static_cast<unsigned char>(*p);
            // In CDATA '&' is an ordinary character and falls through to the last branch.
            if (c == '&' && !cdata) {
                // Appends to `out` even when the text is not kept; text() then passes nothing on.
                p = reference(p, to, out);
            } else if (c == '\r') {
                if (keep)
                    out += '\n';
                // Steps over the line feed of a CR LF pair, so the pair gives one "\n", as a lone
                // carriage return does.
                p += (p + 1 < to && p[1] == '\n') ? 2 : 1;
            } else if (c >= 0x80) {
                const char* next = utf8Character(p, to);
                if (keep)
                    out.append(p, next);
                p = next;
            } else {
                if (c < 0x20 && c != '\t' && c != '\n')
                    fail(p, "a control character is not allowed");
                if (c == ']' && !cdata && to - p >= 3 && p[1] == ']' && p[2] == '>')
                    fail(p, "\"]]>\" is not allowed in text");
                if (keep)
                    out += static_cast<char>(c);
                ++p;
            }
        }
    }

    // Reads up to the root's '<' and leaves m_p on it for element(). Both ways of giving the
    // document to expat are taken here or in declaration(), before the handler has had an event.
    void prolog()
    {
        // A UTF-8 byte order mark is skipped. FE or FF at the start, or a zero among the first two
        // bytes, points to UTF-16 or UTF-32: "<" in little-endian UTF-16 is 3C 00.
        if (startsWith("\xEF\xBB\xBF"))
            m_p += 3;
        else if (m_end - m_p >= 2 && (static_cast<unsigned char>(m_p[0]) == 0xFE ||
                                      static_cast<unsigned char>(m_p[0]) == 0xFF || m_p[0] == '\0' || m_p[1] == '\0'))
            throw LeaveToExpat{}; // UTF-16 or UTF-32
        // The blank after "<?xml" tells the declaration from a processing instruction such as
        // <?xml-stylesheet ...?>, which the loop below handles.
        if (startsWith("<?xml") && m_end - m_p > 5 && isSpace(m_p[5]))
            declaration();
        for (;;) {
            skipSpace();
            if (m_p >= m_end)
                fail(m_p, "no element found");
            if (startsWith("<!DOCTYPE"))
                throw LeaveToExpat{};
            if (startsWith("<!--"))
                comment();
            else if (startsWith("<?"))
                processingInstruction();
            else if (*m_p == '<')
                return;
            else
                fail(m_p, "text before the root element");
        }
    }

    // <?xml version="1.x" encoding="..."? standalone="yes|no"? ?>, in that order.
    void declaration()
    {
        m_p += 5;
        // Reads one name="value" pair if it comes next. The blank before the name is part of the
        // test, so version="1.0"encoding="UTF-8" is not accepted.
        const auto pseudoAttribute = [&](std::string_view expected, bool required) -> std::optional<std::string_view> {
            const char* start = m_p;
            const bool spaced = skipSpace();
            if (!spaced || !startsWith(expected)) {
                if (required)
                    fail(m_p, "an invalid XML declaration");
                // Puts the position back before the blanks, because the next pair tried must find
                // its own leading blank.
                m_p = start;
                return std::nullopt;
            }
            m_p += expected.size();
            skipSpace();
            if (m_p >= m_end || *m_p != '=')
                fail(m_p, "an invalid XML declaration");
            ++m_p;
            skipSpace();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                fail(m_p, "an invalid XML declaration");
            const char quote = *m_p++;
            const char* close = m_p;
            // Stops at '?' and '<' too, so a missing quote is noticed within the declaration and
            // not at some quote far into the document.
            while (close < m_end && *close != quote && *close != '?' && *close != '<')
                ++close;
            if (close >= m_end || *close != quote)
                fail(m_p, "an invalid XML declaration");
            const std::string_view value(m_p, static_cast<std::size_t>(close - m_p));
            m_p = close + 1;
            return value;
        };
        // Can be dereferenced at once: when a required pair is absent the lambda throws and does
        // not return empty.
        const std::string_view version = *pseudoAttribute("version", true);
        const bool validVersion = std::all_of(version.begin(), version.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
        });
        if (!validVersion)
            fail(m_p, "an invalid XML version");
        if (const auto encoding = pseudoAttribute("encoding", false)) {
            const bool validName =
                !encoding->empty() && std::isalpha(static_cast<unsigned char>(encoding->front())) &&
                std::all_of(encoding->begin(), encoding->end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
                });
            if (!validName)
                fail(m_p, "an invalid encoding name");
            // A document that names an encoding other than UTF-8 goes to expat, even when its
            // bytes would read as UTF-8 too.
            if (!equalsIgnoringCase(*encoding, "UTF-8"))
                throw LeaveToExpat{};
        }
        if (const auto standalone = pseudoAttribute("standalone", false);
            standalone && *standalone != "yes" && *standalone != "no")
            fail(m_p, "an invalid standalone declaration");
        skipSpace();
        // Also catches pairs out of order: with standalone before encoding, the encoding is still
        // unread here and the declaration is refused.
        if (!startsWith("?>"))
            fail(m_p, "an invalid XML declaration");
        m_p += 2;
    }

    void comment()
    {
        m_p += 4;
        // XML forbids "--" inside a comment, so the first one found must be the start of the
        // closing "-->". This refuses <!-- a -- b --> and also a comment that ends in "--->".
        const char* end = find("--", "an unclosed comment");
        if (end + 2 >= m_end || end[2] != '>')
            fail(end, "\"--\" is not allowed in a comment");
        checkUtf8(m_p, end);
        m_p = end + 3;
    }

    void processingInstruction()
    {
        m_p += 2;
        const std::string_view target = name();
        // "<?xml" is reserved for the very start of the document, in whatever case. One that comes
        // later, or has no blank after it, ends up here.
        if (equalsIgnoringCase(target, "xml"))
            fail(m_p, "an XML declaration that is not at the start");
        const char* end = find("?>", "an unclosed processing instruction");
        // A blank must part the target from its data, though <?a?> with no data is fine.
        if (m_p != end && !isSpace(*m_p))
            fail(m_p, "an invalid processing instruction");
        // The instruction is checked but not reported: the handler gets no event for it.
        checkUtf8(m_p, end);
        m_p = end + 2;
    }

    // Reads a start tag, reports it, and either ends an empty element at once or pushes it on the
    // stack for endTag(). Its content is left to the loop in run().
    void element()
    {
        ++m_p; // '<'
        const std::string_view qualified = name();
        m_attributes.clear();
        for (;;) {
            const bool spaced = skipSpace();
            if (m_p >= m_end)
                fail(m_p, "an unclosed start tag");
            if (*m_p == '>' || *m_p == '/')
                break;
            // Refuses a="1"b="2", where the second name follows the quote directly.
            if (!spaced)
                fail(m_p, "a blank is needed before an attribute");
            attribute();
        }
        // Done after all attributes are collected, so that the handler sees finished values. The
        // views it gets are good during startElement alone: the next start tag reuses both
        // vectors.
        decodeAttributes();
        const std::string_view local = withoutPrefix(qualified);
        m_handler.startElement(local, XmlAttributes(m_attributes.data(), m_attributes.size()));
        if (*m_p == '/') {
            if (m_p + 1 >= m_end || m_p[1] != '>')
                fail(m_p, "'/' must close an empty tag");
            m_p += 2;
            // An empty tag gives the same two events as <a></a>, and nothing is pushed for it.
            m_handler.endElement(local);
        } else {
            ++m_p;
            // The name is kept with its prefix, since the end tag must repeat the prefix as well;
            // the handler sees the name without it.
            m_stack.push_back(qualified);
        }
    }

    void attribute()
    {
        const std::string_view attributeName = name();
        skipSpace();
        if (m_p >= m_end || *m_p != '=')
            fail(m_p, "an attribute without '='");
        ++m_p;
        skipSpace();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            fail(m_p, "an attribute value without quotes");
        const char quote = *m_p++;
        const char* close = m_p; // values are short: a plain loop beats a library call
        // Looks for the same quote that opened the value, so the other kind may stand inside, and
        // so may '>'.
        while (close < m_end && *close != quote)
            ++close;
        if (close == m_end)
            fail(m_p, "an unclosed attribute value");
        const std::string_view raw(m_p, static_cast<std::size_t>(close - m_p));
        // Compares with all earlier attributes of the tag, prefixes included; cheap for the few
        // that a tag usually has.
        for (const XmlAttribute& earlier : m_attributes) {
            if (earlier.name == attributeName)
                fail(m_p, "a duplicate attribute " + std::string(attributeName));
        }
        // Stored raw for now; '<', references and control characters in it are dealt with by
        // decodeAttributes().
        m_attributes.push_back({attributeName, raw});
        m_p = close + 1;
    }

    // Values with references, line ends or control characters get a decoded copy; the others stay views.
    void decodeAttributes()
    {
        // Grown before any value is decoded: growing later would move the strings and leave the
        // views already taken from them dangling. It does not shrink, so the buffers are reused
        // from tag to tag.
        if (m_decoded.size() < m_attributes.size())
            m_decoded.resize(m_attributes.size());
        for (std::size_t i = 0; i < m_attributes.size(); ++i) {
            const std::string_view raw = m_attributes[i].value;
            bool plain = true;
            for (char c : raw) {
                const auto u = static_cast<unsigned char>(c);
                // Bytes beyond ASCII also count as not plain, although they are copied unchanged,
                // because their UTF-8 must be checked on the way.
                if (u == '&' || u == '<' || u < 0x20 || u >= 0x80) {
                    plain = false;
                    break;
                }
            }
            if (plain)
                continue;
            std::string& out = m_decoded[i];
            out.clear();
            const char* end = raw.data() + raw.size();
            for (const char* p = raw.data(); p < end;) {
                const auto c = static_cast<unsigned char>(*p);
                if (c == '<') {
                    fail(p, "'<' is not allowed in an attribute value");
                } else if (c == '&') {
                    // What a reference yields is not turned into a blank: "&#10;" gives a real
                    // line feed, while a raw line feed in the value becomes a space below.
                    p = reference(p, end, out);
                } else if (c == '\r') {
                    // A raw CR LF pair becomes one space, not two.
                    out += ' ';
                    p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
                } else if (c == '\t' || c == '\n') {
                    out += ' ';
                    ++p;
                } else if (c < 0x20) {
                    fail(p, "a control character is not allowed");
                } else if (c >= 0x80) {
                    const char* next = utf8Character(p, end);
                    out.append(p, next);
                    p = next;
                } else {
                    out += static_cast<char>(c);
                    ++p;
                }
            }
            m_attributes[i].value = out;
        }
    }

    // Handles the text up to the next '<', if there is some, and then the one item that starts
    // there. run() calls it while an element is open, so m_stack.back() exists.
    void content()
    {
        const char* open = static_cast<const char*>(std::memchr(m_p, '<', static_cast<std::size_t>(m_end - m_p)));
        if (!open)
            fail(m_end, "an unclosed element " + std::string(m_stack.back()));
        if (open != m_p) {
            text(m_p, open, false);
            m_p = open;
        }
        const char next = m_p + 1 < m_end ? m_p[1] : '\0';
        if (next == '/') {
            endTag();
        } else if (next == '?') {
            processingInstruction();
        } else if (next != '!') {
            element();
        } else if (startsWith("<!--")) {
            comment();
        } else if (startsWith("<![CDATA[")) {
            m_p += 9;
            // The first "]]>" ends the section; a '<' or '&' before it is plain text.
            const char* end = find("]]>", "an unclosed CDATA section");
            text(m_p, end, true);
            m_p = end + 3;
        } else {
            fail(m_p, "a declaration is not allowed here");
        }
    }

    // Passes on one run of text. An element's text may come in several calls, since comments,
    // child elements and CDATA sections part it: a<!-- x -->b gives "a" and then "b", which the
    // handler must join itself.
    void text(const char* from, const char* to, bool cdata)
    {
        // Text the handler does not want is still checked for errors, but not built up.
        const bool keep = m_handler.wantsText();
        m_text.clear();
        characterData(from, to, keep, m_text, cdata);
        if (keep && !m_text.empty())
            m_handler.text(m_text);
    }

    void endTag()
    {
        m_p += 2;
        // Remembered so that a mismatch is reported on the line of the tag's name, even when
        // blanks and line feeds follow it.
        const char* at = m_p;
        const std::string_view closed = name();
        skipSpace();
        if (m_p >= m_end || *m_p != '>')
            fail(m_p, "an unclosed end tag");
        ++m_p;
        // Popping the last name ends the loop in run(), after which only comments, processing
        // instructions and blanks may follow.
        if (closed != m_stack.back())
            fail(at, "the end tag " + std::string(closed) + " does not match " + std::string(m_stack.back()));
        m_stack.pop_back();
        m_handler.endElement(withoutPrefix(closed));
    }

    void epilog()
    {
        for (;;) {
            skipSpace();
            if (m_p >= m_end)
                return;
            if (startsWith("<!--"))
                comment();
            else if (startsWith("<?"))
                processingInstruction();
            else
                fail(m_p, "junk after the root element");
        }
    }

    // Kept for counting lines in fail(); the scan itself moves m_p towards m_end.
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    XmlStreamHandler& m_handler;
    // A reference, as the handler is, so the scanner must not outlive the arguments of scanXml; it
    // lives for one statement there.
    const std::string& m_where;
    // The open elements, outermost first, as views of their names in the document.
    std::vector<std::string_view> m_stack;
    std::vector<XmlAttribute> m_attributes;
    std::vector<std::string> m_decoded;
    // Cleared for each run of text but keeps its memory, so the handler must copy what it wants to
    // keep.
    std::string m_text;
};

} // namespace

// True means that the whole document was read and reported. False means that it is one for expat
// and that the handler has had no event, so the caller can parse it again from the start with the
// same handler. Malformed XML gives neither, but a WorkbookError that names `where`.
bool scanXml(std::string_view xml, XmlStreamHandler& handler, const std::string& where)
{
    try {
        Scanner(xml, handler, where).run();
    } catch (const LeaveToExpat&) {
        return false;
    }
    return true;
}

} // namespace platform
