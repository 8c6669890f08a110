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
#include <optional>
#include <vector>

namespace platform {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII bytes of names; a byte from 0x80 on starts a character checked by isNameCharacter.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The name characters beyond ASCII (XML 1.0, fifth edition).
bool isNameCharacter(std::uint32_t c, bool first)
{
    const bool start = (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
                       (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
                       (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
                       (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
    if (start || first)
        return start;
    return c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// Left to expat: we need not know every encoding or a document type's declarations.
struct LeaveToExpat {};

class Scanner {
public:
    Scanner(std::string_view xml, XmlStreamHandler& handler, const std::string& where)
        : m_begin(xml.data()), m_p(xml.data()), m_end(xml.data() + xml.size()), m_handler(handler), m_where(where)
    {
    }

    void run()
    {
        prolog();
        element();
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
        return static_cast<std::size_t>(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }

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

    std::string_view name()
    {
        const char* start = m_p;
        if (m_p >= m_end || !isNameStart(static_cast<unsigned char>(*m_p)))
            fail(m_p, "a name was expected");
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
            const bool hex = body[1] == 'x';
            const std::string_view digits = body.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            if (digits.empty())
                fail(p, "an empty character reference");
            for (char d : digits) {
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
                if (code > 0x10FFFF)
                    fail(p, "a character reference beyond Unicode");
            }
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
            if (c == '&' && !cdata) {
                p = reference(p, to, out);
            } else if (c == '\r') {
                if (keep)
                    out += '\n';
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

    void prolog()
    {
        if (startsWith("\xEF\xBB\xBF"))
            m_p += 3;
        else if (m_end - m_p >= 2 && (static_cast<unsigned char>(m_p[0]) == 0xFE ||
                                      static_cast<unsigned char>(m_p[0]) == 0xFF || m_p[0] == '\0' || m_p[1] == '\0'))
            throw LeaveToExpat{}; // UTF-16 or UTF-32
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
        const auto pseudoAttribute = [&](std::string_view expected, bool required) -> std::optional<std::string_view> {
            const char* start = m_p;
            const bool spaced = skipSpace();
            if (!spaced || !startsWith(expected)) {
                if (required)
                    fail(m_p, "an invalid XML declaration");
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
            while (close < m_end && *close != quote && *close != '?' && *close != '<')
                ++close;
            if (close >= m_end || *close != quote)
                fail(m_p, "an invalid XML declaration");
            const std::string_view value(m_p, static_cast<std::size_t>(close - m_p));
            m_p = close + 1;
            return value;
        };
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
            if (!equalsIgnoringCase(*encoding, "UTF-8"))
                throw LeaveToExpat{};
        }
        if (const auto standalone = pseudoAttribute("standalone", false);
            standalone && *standalone != "yes" && *standalone != "no")
            fail(m_p, "an invalid standalone declaration");
        skipSpace();
        if (!startsWith("?>"))
            fail(m_p, "an invalid XML declaration");
        m_p += 2;
    }

    void comment()
    {
        m_p += 4;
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
        if (equalsIgnoringCase(target, "xml"))
            fail(m_p, "an XML declaration that is not at the start");
        const char* end = find("?>", "an unclosed processing instruction");
        if (m_p != end && !isSpace(*m_p))
            fail(m_p, "an invalid processing instruction");
        checkUtf8(m_p, end);
        m_p = end + 2;
    }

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
            if (!spaced)
                fail(m_p, "a blank is needed before an attribute");
            attribute();
        }
        decodeAttributes();
        const std::string_view local = withoutPrefix(qualified);
        m_handler.startElement(local, XmlAttributes(m_attributes.data(), m_attributes.size()));
        if (*m_p == '/') {
            if (m_p + 1 >= m_end || m_p[1] != '>')
                fail(m_p, "'/' must close an empty tag");
            m_p += 2;
            m_handler.endElement(local);
        } else {
            ++m_p;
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
        while (close < m_end && *close != quote)
            ++close;
        if (close == m_end)
            fail(m_p, "an unclosed attribute value");
        const std::string_view raw(m_p, static_cast<std::size_t>(close - m_p));
        for (const XmlAttribute& earlier : m_attributes) {
            if (earlier.name == attributeName)
                fail(m_p, "a duplicate attribute " + std::string(attributeName));
        }
        m_attributes.push_back({attributeName, raw});
        m_p = close + 1;
    }

    // Values with references, line ends or control characters get a decoded copy; the others stay views.
    void decodeAttributes()
    {
        if (m_decoded.size() < m_attributes.size())
            m_decoded.resize(m_attributes.size());
        for (std::size_t i = 0; i < m_attributes.size(); ++i) {
            const std::string_view raw = m_attributes[i].value;
            bool plain = true;
            for (char c : raw) {
                const auto u = static_cast<unsigned char>(c);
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
                    p = reference(p, end, out);
                } else if (c == '\r') {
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
            const char* end = find("]]>", "an unclosed CDATA section");
            text(m_p, end, true);
            m_p = end + 3;
        } else {
            fail(m_p, "a declaration is not allowed here");
        }
    }

    void text(const char* from, const char* to, bool cdata)
    {
        const bool keep = m_handler.wantsText();
        m_text.clear();
        characterData(from, to, keep, m_text, cdata);
        if (keep && !m_text.empty())
            m_handler.text(m_text);
    }

    void endTag()
    {
        m_p += 2;
        const char* at = m_p;
        const std::string_view closed = name();
        skipSpace();
        if (m_p >= m_end || *m_p != '>')
            fail(m_p, "an unclosed end tag");
        ++m_p;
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

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    XmlStreamHandler& m_handler;
    const std::string& m_where;
    std::vector<std::string_view> m_stack;
    std::vector<XmlAttribute> m_attributes;
    std::vector<std::string> m_decoded;
    std::string m_text;
};

} // namespace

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
