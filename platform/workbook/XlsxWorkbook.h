#pragma once
// The workbook behind Workbook::open: the package, its manifest, the shared strings and styles
// read at opening, each sheet's data read on first use, and the cell writes that saveAs merges in.
#include "platform/workbook/CellReference.h"
#include "platform/workbook/SheetData.h"
#include "platform/workbook/SheetEditor.h"
#include "platform/workbook/SheetWrites.h"
#include "platform/workbook/Styles.h"
#include "platform/workbook/Tables.h"
#include "platform/workbook/TypedNumber.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookPart.h"
#include "platform/workbook/ZipPackage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace platform {

// One sheet of the workbook: its name, once read its template's cells, and the cells written since,
// which a read gives first; formats come from the workbook's styles.
class XlsxSheet : public Sheet {
public:
    XlsxSheet(std::string name, std::string where, const Styles& styles, bool chartSheet)
        : m_name(std::move(name)), m_where(std::move(where)), m_styles(styles), m_chartSheet(chartSheet)
    {
    }
    const std::string& name() const override { return m_name; }
    bool isChartSheet() const override { return m_chartSheet; }
    Cell cell(std::int32_t row, std::int32_t column) const override;
    std::int32_t lastRow() const override { return std::max(m_data ? m_data->lastRow() : 0, m_writes.lastRow()); }
    std::int32_t lastColumn() const override
    {
        return std::max(m_data ? m_data->lastColumn() : 0, m_writes.lastColumn());
    }

    bool loaded() const { return m_data.has_value(); }
    void load(SheetData data) { m_data = std::move(data); }
    const SheetData& data() const { return *m_data; }
    SheetWrites& writes() { return m_writes; }
    // A written cell held a formula in the template.
    bool overwritesFormulas() const { return m_overwritesFormulas; }
    void overwroteFormula() { m_overwritesFormulas = true; }
    // The sheet's tables, once read (a write reads them).
    std::optional<SheetTables>& tables() { return m_tables; }

private:
    std::string m_name;
    std::string m_where;
    const Styles& m_styles;
    bool m_chartSheet;
    std::optional<SheetData> m_data;
    SheetWrites m_writes;
    bool m_overwritesFormulas = false;
    std::optional<SheetTables> m_tables;
};

class XlsxWorkbook : public Workbook {
public:
    explicit XlsxWorkbook(const std::filesystem::path& file);

    const std::filesystem::path& path() const override { return m_path; }
    const std::vector<std::string>& sheetNames() const override { return m_sheetNames; }
    bool date1904() const override { return m_manifest.date1904; }
    const Sheet* findSheet(std::string_view name) override;
    void setValue(std::string_view sheetName, std::int32_t row, std::int32_t column, const CellValue& value) override;
    void setValues(std::string_view sheetName, const std::vector<CellWrite>& cells) override;
    Cell typedCell(std::string_view sheetName, std::int32_t row, std::int32_t column, const CellValue& value) override;
    std::string unwritableCells(std::string_view sheetName, std::int32_t firstRow, std::int32_t firstColumn,
                                std::int32_t lastRow, std::int32_t lastColumn) override;
    void saveInto(StagedFile& file) override;

private:
    std::optional<std::size_t> indexOf(std::string_view name) const;
    std::size_t sheetIndex(std::string_view name) const; // throws for a sheet the workbook lacks
    std::uint32_t styleAt(XlsxSheet& sheet, std::int32_t row, std::int32_t column) const;
    // What a value becomes in a cell of the format `formatCode`: the value stored, and the format
    // that a General cell takes for a date or time (empty where the cell keeps its own).
    struct Typed {
        CellValue stored;
        std::string_view format;
    };
    Typed typedAs(const CellValue& value, std::string_view formatCode) const;
    // What a value becomes in the cell at (row, column) of sheet `index` shown in `style`: in a
    // table's header cell the name its column would take, else as typedAs.
    Typed typedAt(std::size_t index, std::int32_t row, std::int32_t column, const CellValue& value,
                  std::uint32_t style);
    // A date typed into a cell as its serial in the workbook's date system; nothing for a day
    // before the system's first.
    std::optional<double> dateSerial(const TypedDate& date) const;
    // The text that a value shows when written into a table's header cell.
    static std::string headerText(const CellValue& value);
    XlsxSheet& loadedSheet(std::size_t index);
    SheetTables& tablesOf(std::size_t index);
    std::string unwritableCells(std::size_t index, std::int32_t firstRow, std::int32_t firstColumn,
                                std::int32_t lastRow, std::int32_t lastColumn);
    std::string where() const;
    // A part of the package read in pieces as it inflates.
    XmlPieces piecesOf(const std::string& part) const;
    std::string where(std::string_view part) const;

    std::filesystem::path m_path;
    ZipPackage m_package;
    WorkbookManifest m_manifest;
    std::vector<std::string> m_sheetNames;
    SharedStrings m_sharedStrings;
    Styles m_styles;
    std::vector<std::unique_ptr<XlsxSheet>> m_sheets;
};

// Sheet names compare as the spreadsheet program compares them: without regard to case, for
// letters beyond ASCII too.
bool sameSheetName(std::string_view a, std::string_view b);

} // namespace platform
