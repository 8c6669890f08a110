#pragma once
// For the layer's .cpp files only (never included by Workbook.h): the small XML parts read and
// edited as a DOM. A part is loaded so that saving it again changes only what was edited:
// declaration, comments, processing instructions and whitespace stay.
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlStream.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace platform::xml {

inline constexpr unsigned keepEverything =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;

// Throws WorkbookError naming `where` when the part is not well formed.
inline void load(pugi::xml_document& document, std::string_view text, const std::string& where,
                 unsigned options = keepEverything)
{
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), options);
    if (!parsed)
        throw WorkbookError(where + " is not well-formed XML (at byte " + std::to_string(parsed.offset) +
                            "): " + parsed.description());
    if (!document.document_element())
        throw WorkbookError(where + " has no root element");
}

// The document as UTF-8 with no added indentation. The blanks between the declaration and the root
// element, which the DOM does not keep, are taken from `original`.
inline std::string save(pugi::xml_document& document, std::string_view original)
{
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_declaration && node.attribute("encoding"))
            node.attribute("encoding").set_value("UTF-8");
    }
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);

    constexpr std::string_view declarationEnd = "?>";
    if (original.substr(0, 5) == "<?xml" && writer.text.substr(0, 5) == "<?xml") {
        const auto end = original.find(declarationEnd);
        const auto blanks = original.find_first_not_of(" \t\r\n", end + declarationEnd.size());
        const auto written = writer.text.find(declarationEnd);
        if (end != std::string_view::npos && blanks != std::string_view::npos && written != std::string::npos)
            writer.text.insert(written + declarationEnd.size(),
                               original.substr(end + declarationEnd.size(), blanks - end - declarationEnd.size()));
    }
    return std::move(writer.text);
}

inline std::string_view localName(pugi::xml_node node)
{
    return withoutPrefix(node.name());
}

inline pugi::xml_node child(pugi::xml_node node, std::string_view name)
{
    return node.find_child([&](pugi::xml_node c) { return localName(c) == name; });
}

// The element's namespace prefix with its colon ("x:"), so that new elements match their neighbours.
inline std::string prefixOf(pugi::xml_node node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

} // namespace platform::xml
