/*
 * Filters the entries of a calculation chain against a map of removed cells, in one pass over the
 * root's children. The sheet id is carried from entry to entry, so taking one out can mean handing
 * its id to the next. The result is the saved document, or nothing when no entry remains.
 */
#include "platform/workbook/CalcChain.h"

#include "platform/workbook/PackageXml.h"

#include <algorithm>

namespace platform {

std::optional<std::string> withoutCalcChainCells(std::string_view xml,
                                                 const std::map<std::string, std::vector<CellPosition>>& removed,
                                                 const std::string& where)
{
    pugi::xml_document document;
    xml::load(document, xml, where);
    pugi::xml_node root = document.document_element();
    // An entry without i belongs to the sheet of the entry before it.
    std::string sheetId = "0";
    bool anyLeft = false;
    for (pugi::xml_node node = root.first_child(); node;) {
        // Read before the node may be removed: a removed node no longer leads to its sibling.
        const pugi::xml_node next = node.next_sibling();
        if (xml::localName(node) != "c") {
            node = next;
            continue;
        }
        const bool namesSheet = node.attribute("i");
        if (namesSheet)
            sheetId = node.attribute("i").value();
        const auto position = parseCellReference(node.attribute("r").value());
        const auto sheet = removed.find(sheetId);
        // An r that is no cell reference gives no position, so its entry stays.
        const bool gone = position && sheet != removed.end() &&
                          std::find(sheet->second.begin(), sheet->second.end(), *position) != sheet->second.end();
        if (gone) {
            // The next entry may lean on this one's i.
            pugi::xml_node following = next;
            while (following && xml::localName(following) != "c")
                following = following.next_sibling();
            // With B1 (i="2") removed before B2 (no i), B2 gets i="2". If B2 goes too, it now
            // names the sheet itself and hands the id on.
            if (namesSheet && following && !following.attribute("i")) {
                pugi::xml_attribute r = following.attribute("r");
                (r ? following.insert_attribute_after("i", r) : following.prepend_attribute("i"))
                    .set_value(sheetId.c_str());
            }
            root.remove_child(node);
        } else {
            anyLeft = true;
        }
        node = next;
    }
    if (!anyLeft)
        return std::nullopt;
    return xml::save(document, xml);
}

} // namespace platform
