#pragma once
// The styles part (styles.xml), as far as values need it: each cell style's number format code.
// A cell's `s` attribute indexes cellXfs; its numFmtId is a custom code from numFmts or one of the
// spreadsheet program's built-in formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view generalFormat = "General";

// The code of a built-in number format id; "General" for an id that has no fixed code.
std::string_view builtinFormatCode(int id);

class Styles {
public:
    Styles();
    // Throws WorkbookError naming `where` when the part is not well-formed XML.
    static Styles parse(std::string_view xml, const std::string& where);

    // The format code of cell style `index`; "General" for a style the part does not have.
    const std::string& formatCode(std::uint32_t index) const;

private:
    std::vector<std::string> m_codes; // by cellXfs index
    std::string m_general;
};

} // namespace platform
