#include "platform/workbook/WorkbookPart.h"

#include "platform/workbook/PackageXml.h"
#include "platform/workbook/ZipPackage.h"

#include <map>

namespace platform {

namespace {

constexpr std::string_view defaultWorkbookPart = "xl/workbook.xml";

struct Relationship {
    std::string type; // the last segment of the type URI: "worksheet", "styles", ...
    std::string partName;
};

// The last segment of a relationship type; transitional and strict packages differ only before it.
std::string typeName(std::string_view type)
{
    const auto slash = type.rfind('/');
    return std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
}

std::map<std::string, Relationship> readRelationships(const ZipPackage& package, std::string_view source,
                                                      const std::string& where)
{
    std::map<std::string, Relationship> relationships;
    const std::string partName = relationshipsPartOf(source);
    if (!package.contains(partName))
        return relationships;
    pugi::xml_document document;
    xml::load(document, package.read(partName), where + ", part " + partName, pugi::parse_default);
    for (pugi::xml_node node : document.document_element().children()) {
        if (xml::localName(node) != "Relationship")
            continue;
        if (std::string_view(node.attribute("TargetMode").value()) == "External")
            continue;
        relationships[node.attribute("Id").value()] = {typeName(node.attribute("Type").value()),
                                                       resolvePartName(source, node.attribute("Target").value())};
    }
    return relationships;
}

bool isTrue(const char* value)
{
    const std::string_view text(value);
    return text == "1" || text == "true";
}

// The r:id of a sheet element, whatever prefix the relationships namespace has.
const char* relationshipId(pugi::xml_node sheet)
{
    for (pugi::xml_attribute attribute : sheet.attributes()) {
        const std::string_view name = attribute.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
            return attribute.value();
    }
    return "";
}

} // namespace

std::string relationshipsPartOf(std::string_view part)
{
    const auto slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::vector<std::string> relatedParts(const ZipPackage& package, std::string_view source, std::string_view type,
                                      const std::string& where)
{
    std::vector<std::string> parts;
    for (const auto& [id, relationship] : readRelationships(package, source, where)) {
        if (relationship.type == type)
            parts.push_back(relationship.partName);
    }
    return parts;
}

std::string resolvePartName(std::string_view source, std::string_view target)
{
    std::vector<std::string> segments;
    std::string_view rest = target;
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    } else {
        std::string_view folder = source;
        const auto slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
        while (!folder.empty()) {
            const auto next = folder.find('/');
            segments.emplace_back(folder.substr(0, next));
            folder = next == std::string_view::npos ? std::string_view() : folder.substr(next + 1);
        }
    }
    while (!rest.empty()) {
        const auto next = rest.find('/');
        const std::string_view segment = rest.substr(0, next);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    std::string joined;
    for (const auto& segment : segments)
        joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

WorkbookManifest readWorkbookManifest(const ZipPackage& package, const std::string& where)
{
    WorkbookManifest manifest;
    for (const auto& [id, relationship] : readRelationships(package, "", where)) {
        if (relationship.type == "officeDocument" && package.contains(relationship.partName))
            manifest.workbookPart = relationship.partName;
    }
    if (manifest.workbookPart.empty())
        manifest.workbookPart = defaultWorkbookPart;
    if (!package.contains(manifest.workbookPart))
        throw NotAWorkbookError(where + " has no workbook part (" + manifest.workbookPart +
                                "): it is not an .xlsx workbook; the workbook must be saved as .xlsx");
    if (manifest.workbookPart.ends_with(".bin"))
        throw NotAWorkbookError(where + " is a binary (.xlsb) workbook: the workbook must be saved as .xlsx");

    pugi::xml_document document;
    const std::string workbookWhere = where + ", part " + manifest.workbookPart;
    xml::load(document, package.read(manifest.workbookPart), workbookWhere, pugi::parse_default);
    pugi::xml_node root = document.document_element();
    if (xml::localName(root) != "workbook")
        throw WorkbookError(workbookWhere + " is not a workbook part");
    manifest.date1904 = isTrue(xml::child(root, "workbookPr").attribute("date1904").value());

    const auto relationships = readRelationships(package, manifest.workbookPart, where);
    for (pugi::xml_node sheet : xml::child(root, "sheets").children()) {
        if (xml::localName(sheet) != "sheet")
            continue;
        SheetEntry entry{sheet.attribute("name").value(), sheet.attribute("sheetId").value(), {}};
        const auto relationship = relationships.find(relationshipId(sheet));
        if (relationship != relationships.end()) {
            entry.partName = relationship->second.partName;
            entry.chartSheet = relationship->second.type == "chartsheet";
        }
        manifest.sheets.push_back(std::move(entry));
    }
    for (const auto& [id, relationship] : relationships) {
        if (relationship.type == "sharedStrings")
            manifest.sharedStringsPart = relationship.partName;
        else if (relationship.type == "styles")
            manifest.stylesPart = relationship.partName;
        else if (relationship.type == "calcChain")
            manifest.calcChainPart = relationship.partName;
    }
    return manifest;
}

std::string withFullCalcOnLoad(std::string_view workbookXml, const std::string& where)
{
    pugi::xml_document document;
    xml::load(document, workbookXml, where);
    pugi::xml_node root = document.document_element();
    pugi::xml_node calcPr = xml::child(root, "calcPr");
    if (!calcPr) {
        // calcPr comes after definedNames and before these, in the schema's order.
        static constexpr std::string_view laterSiblings[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                                             "smartTagPr",     "smartTagTypes",       "webPublishing",
                                                             "fileRecoveryPr", "webPublishObjects",   "extLst"};
        pugi::xml_node before;
        for (pugi::xml_node node : root.children()) {
            if (node.type() != pugi::node_element)
                continue;
            for (std::string_view later : laterSiblings) {
                if (xml::localName(node) == later) {
                    before = node;
                    break;
                }
            }
            if (before)
                break;
        }
        const std::string name = xml::prefixOf(root) + "calcPr";
        calcPr = before ? root.insert_child_before(name.c_str(), before) : root.append_child(name.c_str());
    }
    pugi::xml_attribute full = calcPr.attribute("fullCalcOnLoad");
    if (!full)
        full = calcPr.append_attribute("fullCalcOnLoad");
    full.set_value("1");
    return xml::save(document, workbookXml);
}

std::string withoutRelationshipTo(std::string_view relationshipsXml, std::string_view source, std::string_view partName,
                                  const std::string& where)
{
    pugi::xml_document document;
    xml::load(document, relationshipsXml, where);
    pugi::xml_node root = document.document_element();
    for (pugi::xml_node node = root.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (xml::localName(node) == "Relationship" &&
            std::string_view(node.attribute("TargetMode").value()) != "External" &&
            resolvePartName(source, node.attribute("Target").value()) == partName)
            root.remove_child(node);
        node = next;
    }
    return xml::save(document, relationshipsXml);
}

std::string withoutContentTypeOverride(std::string_view contentTypesXml, std::string_view partName,
                                       const std::string& where)
{
    pugi::xml_document document;
    xml::load(document, contentTypesXml, where);
    pugi::xml_node root = document.document_element();
    for (pugi::xml_node node = root.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (xml::localName(node) == "Override" && resolvePartName("", node.attribute("PartName").value()) == partName)
            root.remove_child(node);
        node = next;
    }
    return xml::save(document, contentTypesXml);
}

} // namespace platform
