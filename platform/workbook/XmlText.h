#pragma once
// Cell texts in the package's XML: the "_xHHHH_" escapes with which spreadsheet programs store
// characters that XML 1.0 cannot carry (control characters, a lone carriage return).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The most characters (UTF-16 code units) that a cell of the spreadsheet program holds.
constexpr std::size_t maximumCellTextLength = 32767;
// A cell text's raw XML takes at most this many bytes per character ("_xHHHH_"): raw text beyond
// maximumCellTextLength times this is too long whatever it decodes to.
constexpr std::size_t maximumEscapedCharacterBytes = 7;

// The length of UTF-8 text in UTF-16 code units, as the spreadsheet program counts characters.
std::size_t utf16Length(std::string_view utf8);

// "_x0009_" -> a tab, "_x005F_" -> "_"; anything that is not such an escape stays as it is.
std::string decodeXmlEscapes(std::string_view text);
// The inverse for writing: control characters become "_xHHHH_", an underscore that would start an
// escape becomes "_x005F_", and invalid UTF-8 becomes U+FFFD.
std::string encodeXmlEscapes(std::string_view text);
// Appends the UTF-8 bytes of one code point (up to U+10FFFF) to `out`.
void appendUtf8(std::string& out, std::uint32_t code);

// Turns the bytes of a part in another encoding that XML readers take (UTF-16 in either byte
// order, ISO-8859-1 and its subset US-ASCII) into UTF-8, piece by piece as the part inflates: a
// character split between two pieces is finished with the next. A byte order mark at the start is
// dropped.
class Utf8Transcoder {
public:
    enum class From { Utf16LittleEndian, Utf16BigEndian, Latin1 };
    explicit Utf8Transcoder(From from) : m_from(from) {}
    // Appends the UTF-8 of `bytes` to `out`; false at a code unit that starts no character (an
    // unpaired surrogate).
    bool append(std::string_view bytes, std::string& out);
    // Whether the bytes so far end inside a character.
    bool inCharacter() const { return m_pendingByte >= 0 || m_highSurrogate != 0; }

private:
    From m_from;
    int m_pendingByte = -1;       // the first byte of a UTF-16 code unit split between pieces
    char16_t m_highSurrogate = 0; // the first half of a pair
    bool m_started = false;
};

} // namespace platform
