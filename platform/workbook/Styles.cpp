#include "platform/workbook/Styles.h"

#include "platform/workbook/PackageXml.h"

#include <charconv>
#include <map>
#include <optional>

namespace platform {

namespace {

// The formats whose codes the file format fixes (ECMA-376, section 18.8.30); the others between 0
// and 163 depend on the locale of the program that shows them.
struct BuiltinFormat {
    int id;
    std::string_view code;
};
constexpr BuiltinFormat builtinFormats[] = {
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
    // Written as "mm-dd-yy" by some producers, but shown as the short date; automation hands out
    // the short date, and this is the system's one fixed form of it.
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
};

bool isBuiltin(int id)
{
    for (const auto& format : builtinFormats) {
        if (format.id == id)
            return true;
    }
    return false;
}

using xml::child;

bool sameName(pugi::xml_node node, std::string_view name)
{
    return xml::localName(node) == name;
}

std::optional<int> parseId(const char* text)
{
    const std::string_view view(text);
    int value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || view.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string_view builtinFormatCode(int id)
{
    for (const auto& format : builtinFormats) {
        if (format.id == id)
            return format.code;
    }
    return generalFormat;
}

Styles::Styles() : m_general(generalFormat) {}

Styles Styles::parse(std::string_view xml, const std::string& where)
{
    pugi::xml_document document;
    xml::load(document, xml, where, pugi::parse_default);
    const pugi::xml_node root = document.document_element();

    std::map<int, std::string> customCodes;
    for (pugi::xml_node format : child(root, "numFmts").children()) {
        if (!sameName(format, "numFmt"))
            continue;
        const auto id = parseId(format.attribute("numFmtId").value());
        if (!id)
            throw WorkbookError(where + " has a number format without a valid numFmtId");
        customCodes[*id] = format.attribute("formatCode").value();
    }

    Styles styles;
    for (pugi::xml_node xf : child(root, "cellXfs").children()) {
        if (!sameName(xf, "xf"))
            continue;
        const char* idText = xf.attribute("numFmtId").value();
        const auto id = *idText ? parseId(idText) : std::optional<int>(0);
        if (!id)
            throw WorkbookError(where + " has a cell style with an invalid numFmtId \"" + idText + "\"");
        const auto custom = customCodes.find(*id);
        // The fixed built-in codes win over a redefinition in the file (see id 14 above).
        if (isBuiltin(*id) || custom == customCodes.end())
            styles.m_codes.emplace_back(builtinFormatCode(*id));
        else
            styles.m_codes.push_back(custom->second);
    }
    return styles;
}

const std::string& Styles::formatCode(std::uint32_t index) const
{
    return index < m_codes.size() ? m_codes[index] : m_general;
}

} // namespace platform
