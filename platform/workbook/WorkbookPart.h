#pragma once
// The workbook part (xl/workbook.xml) and the relationships that lead to its other parts: the
// sheets in tab order, the date system, and where the shared strings, styles and calculation
// chain lie in the package.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ZipPackage;

struct SheetEntry {
    std::string name;
    std::string sheetId;
    std::string partName; // the zip entry, e.g. "xl/worksheets/sheet1.xml"; empty when the relationship is missing
    bool chartSheet = false; // a sheet that shows one chart and holds no cells
};

struct WorkbookManifest {
    std::string workbookPart;
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    std::string sharedStringsPart; // empty when the workbook has none
    std::string stylesPart;
    std::string calcChainPart;
};

// Reads the package relationships, the workbook part and its relationships. Throws WorkbookError
// (naming `where`) when the workbook part is missing or one of these parts is broken.
WorkbookManifest readWorkbookManifest(const ZipPackage& package, const std::string& where);

// The part name that a relationship target names, seen from the part `source`:
// ("xl/workbook.xml", "worksheets/sheet1.xml") -> "xl/worksheets/sheet1.xml"; "/xl/x.xml" -> "xl/x.xml".
std::string resolvePartName(std::string_view source, std::string_view target);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationshipsPartOf(std::string_view part);
// The parts inside the package that the relationships of `source` of one type lead to: `type` is the
// last segment of the type's URI ("table"). Throws WorkbookError (naming `where`) when the
// relationships part is broken.
std::vector<std::string> relatedParts(const ZipPackage& package, std::string_view source, std::string_view type,
                                      const std::string& where);

// The workbook part with its calculation properties set to recalculate every formula on opening.
std::string withFullCalcOnLoad(std::string_view workbookXml, const std::string& where);
// A relationships part without the relationship that targets `partName` (seen from `source`).
std::string withoutRelationshipTo(std::string_view relationshipsXml, std::string_view source, std::string_view partName,
                                  const std::string& where);
// [Content_Types].xml without the override for `partName`.
std::string withoutContentTypeOverride(std::string_view contentTypesXml, std::string_view partName,
                                       const std::string& where);

} // namespace platform
