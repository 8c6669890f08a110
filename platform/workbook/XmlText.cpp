#include "platform/workbook/XmlText.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an escape "_xHHHH_" starting at `at`, if there is one.
std::optional<std::uint32_t> escapeAt(std::string_view text, std::size_t at)
{
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

constexpr std::uint32_t replacementCharacter = 0xFFFD;
bool isHighSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(std::uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes one UTF-8 sequence at `at`; `length` 0 means invalid.
std::uint32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::uint32_t code = 0;
    std::size_t needed = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        code = lead & 0x1F;
        needed = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        code = lead & 0x0F;
        needed = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        code = lead & 0x07;
        needed = 3;
    } else {
        length = 0;
        return 0;
    }
    if (at + needed >= text.size()) {
        length = 0;
        return 0;
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[needed] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        length = 0;
        return 0;
    }
    length = needed + 1;
    return code;
}

// XML 1.0 carries tab and line feed; a carriage return would be read back as a line feed.
bool needsEscape(std::uint32_t code)
{
    return (code < 0x20 && code != '\t' && code != '\n') || code == 0xFFFE || code == 0xFFFF;
}

void appendEscape(std::string& out, std::uint32_t code)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(code >> shift) & 0xF];
    out += '_';
}

} // namespace

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string decodeXmlEscapes(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto code = escapeAt(text, i);
        if (!code) {
            out += text[i++];
            continue;
        }
        i += 7;
        std::uint32_t value = *code;
        if (isHighSurrogate(value)) {
            const auto low = escapeAt(text, i);
            if (low && isLowSurrogate(*low)) {
                value = 0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            } else {
                value = replacementCharacter;
            }
        } else if (isLowSurrogate(value)) {
            value = replacementCharacter;
        }
        appendUtf8(out, value);
    }
    return out;
}

std::string encodeXmlEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (escapeAt(text, i)) {
            appendEscape(out, '_');
            ++i;
            continue;
        }
        std::size_t length = 0;
        const std::uint32_t code = decodeUtf8(text, i, length);
        if (length == 0) {
            appendUtf8(out, replacementCharacter);
            ++i;
            continue;
        }
        if (needsEscape(code))
            appendEscape(out, code);
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t length = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            ++length; // a lead byte or a single one starts a character
        if (byte >= 0xF0)
            ++length; // beyond the basic plane: a surrogate pair
    }
    return length;
}

bool Utf8Transcoder::append(std::string_view bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size() * (m_from == From::Latin1 ? 2 : 3) / 2);
    const auto character = [&](std::uint32_t code) {
        const bool first = !m_started;
        m_started = true;
        if (!(first && code == 0xFEFF))
            appendUtf8(out, code);
    };
    if (m_from == From::Latin1) {
        for (const char byte : bytes)
            character(static_cast<unsigned char>(byte));
        return true;
    }
    for (const char c : bytes) {
        const int byte = static_cast<unsigned char>(c);
        if (m_pendingByte < 0) {
            m_pendingByte = byte;
            continue;
        }
        const auto unit = static_cast<char16_t>(m_from == From::Utf16LittleEndian ? m_pendingByte | (byte << 8)
                                                                                  : (m_pendingByte << 8) | byte);
        m_pendingByte = -1;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (m_highSurrogate != 0) {
            if (!low)
                return false;
            character(0x10000 + ((static_cast<std::uint32_t>(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00u));
            m_highSurrogate = 0;
        } else if (high) {
            m_highSurrogate = unit;
        } else if (low) {
            return false;
        } else {
            character(unit);
        }
    }
    return true;
}

} // namespace platform
