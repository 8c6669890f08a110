#include "platform/workbook/Styles.h"

#include "platform/workbook/PackageXml.h"

#include <algorithm>
#include <cctype>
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
    for (const auto& [id, code] : customCodes)
        styles.m_formats.emplace_back(id, code);
    styles.m_formatsInPart = styles.m_formats.size();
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

namespace {
bool sameCode(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first id of the formats that a workbook defines itself; those below are built in.
constexpr int firstCustomFormatId = 164;
} // namespace

std::uint32_t Styles::withFormat(std::uint32_t index, std::string_view code)
{
    const std::size_t partStyles = m_codes.size() - m_addedStyles.size();
    if (partStyles == 0)
        return index;
    const std::uint32_t from = index < partStyles ? index : 0;
    auto format = std::find_if(m_formats.begin(), m_formats.end(),
                               [&](const auto& known) { return sameCode(known.second, code); });
    if (format == m_formats.end()) {
        int id = firstCustomFormatId;
        for (const auto& [known, unused] : m_formats)
            id = std::max(id, known + 1);
        m_formats.emplace_back(id, std::string(code));
        format = m_formats.end() - 1;
    }
    const int formatId = format->first;
    for (std::size_t i = 0; i < m_addedStyles.size(); ++i) {
        if (m_addedStyles[i].from == from && m_addedStyles[i].formatId == formatId)
            return static_cast<std::uint32_t>(partStyles + i);
    }
    m_addedStyles.push_back({from, formatId});
    m_codes.push_back(format->second);
    return static_cast<std::uint32_t>(m_codes.size() - 1);
}

std::string Styles::saved(std::string_view xml, const std::string& where) const
{
    pugi::xml_document document;
    xml::load(document, xml, where);
    pugi::xml_node root = document.document_element();
    const std::string prefix = xml::prefixOf(root);
    const auto setCount = [](pugi::xml_node list, std::string_view element) {
        std::size_t count = 0;
        for (pugi::xml_node node : list.children())
            count += sameName(node, element) ? 1U : 0U;
        pugi::xml_attribute attribute = list.attribute("count");
        if (!attribute)
            attribute = list.append_attribute("count");
        attribute.set_value(std::to_string(count).c_str());
    };

    if (m_formats.size() > m_formatsInPart) {
        pugi::xml_node formats = child(root, "numFmts");
        if (!formats) // numFmts is the styles part's first child
            formats = root.prepend_child((prefix + "numFmts").c_str());
        for (std::size_t i = m_formatsInPart; i < m_formats.size(); ++i) {
            pugi::xml_node format = formats.append_child((prefix + "numFmt").c_str());
            format.append_attribute("numFmtId").set_value(m_formats[i].first);
            format.append_attribute("formatCode").set_value(m_formats[i].second.c_str());
        }
        setCount(formats, "numFmt");
    }

    pugi::xml_node cellStyles = child(root, "cellXfs");
    std::vector<pugi::xml_node> xfs;
    for (pugi::xml_node xf : cellStyles.children()) {
        if (sameName(xf, "xf"))
            xfs.push_back(xf);
    }
    for (const AddedStyle& added : m_addedStyles) {
        if (added.from >= xfs.size())
            throw WorkbookError(where + " lost the cell style " + std::to_string(added.from));
        pugi::xml_node xf = cellStyles.append_copy(xfs[added.from]);
        for (const char* name : {"numFmtId", "applyNumberFormat"}) {
            if (!xf.attribute(name))
                xf.append_attribute(name);
        }
        xf.attribute("numFmtId").set_value(added.formatId);
        xf.attribute("applyNumberFormat").set_value("1");
    }
    setCount(cellStyles, "xf");
    return xml::save(document, xml);
}

} // namespace platform
