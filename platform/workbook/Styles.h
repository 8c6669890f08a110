#pragma once
// The styles part (styles.xml), as far as values need it: each cell style's number format code.
// A cell's `s` attribute indexes cellXfs; its numFmtId is a custom code from numFmts or one of the
// spreadsheet program's built-in formats. A write may add a cell style that shows a date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view generalFormat = "General";
inline constexpr std::string_view textFormat = "@";
// The formats that a date or time typed into a General cell takes: the library's fixed forms.
inline constexpr std::string_view dateFormat = "yyyy/mm/dd";
inline constexpr std::string_view dateTimeFormat = "yyyy/mm/dd hh:mm:ss";
inline constexpr std::string_view timeFormat = "hh:mm:ss";

// The code of a built-in number format id; "General" for an id that has no fixed code.
std::string_view builtinFormatCode(int id);

class Styles {
public:
    Styles();
    // Throws WorkbookError naming `where` when the part is not well-formed XML.
    static Styles parse(std::string_view xml, const std::string& where);

    // The format code of cell style `index`; "General" for a style the part does not have.
    const std::string& formatCode(std::uint32_t index) const;

    // Cell style `index` with the number format `code` in place of its own: the format that the
    // part has for that code (compared without regard to case) or a new one, and a style made once
    // per style and format. `index` itself when the part has no cell styles to copy.
    std::uint32_t withFormat(std::uint32_t index, std::string_view code);
    bool edited() const { return !m_addedStyles.empty(); }
    // The styles part `xml` (the one parsed) with the formats and styles that were added.
    std::string saved(std::string_view xml, const std::string& where) const;

private:
    struct AddedStyle {
        std::uint32_t from;
        int formatId;
    };
    std::vector<std::string> m_codes; // by cellXfs index
    std::string m_general;
    std::vector<std::pair<int, std::string>> m_formats; // custom formats: id, code
    std::size_t m_formatsInPart = 0;                    // the first of m_formats that the part holds
    std::vector<AddedStyle> m_addedStyles;              // cellXfs from m_codes.size() - m_addedStyles.size() on
};

} // namespace platform
