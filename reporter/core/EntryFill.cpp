#include "reporter/core/EntryFill.h"

#include "library/CellAddress.h"
#include "library/ValueText.h"
#include "platform/os/TextBytes.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/SheetEditor.h"
#include "reporter/core/ConditionString.h"
#include "reporter/core/PeriodConditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace reporter {

namespace {

using library::columnCodeOffset;
// An axis or target rectangle larger than this is taken for a typing error, not walked cell by cell.
constexpr std::int64_t largestRectangle = 2'000'000;

// The parameter columns in the order the value query selects them.
const std::array<const char*, 6> parameterColumns = {"Parameter_X1", "Parameter_X2", "Parameter_X3",
                                                     "Parameter_Y1", "Parameter_Y2", "Parameter_Y3"};

int parameterIndex(QStringView column)
{
    for (std::size_t i = 0; i < parameterColumns.size(); ++i) {
        if (column == QLatin1String(parameterColumns[i]))
            return static_cast<int>(i);
    }
    return -1;
}

using platform::utf8;

// The key under which a text is matched as the label queries compare it (COLLATE CASEFOLD): without
// regard to the case of any letter. Texts of ASCII alone, the usual labels, are folded in place.
std::string matchKey(std::string text)
{
    if (!std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

CompareOp compareOp(const QString& stored)
{
    if (stored == QLatin1String("="))
        return CompareOp::Equal;
    if (stored == QLatin1String("<>"))
        return CompareOp::NotEqual;
    if (stored == QLatin1String(">"))
        return CompareOp::Greater;
    if (stored == QLatin1String("<"))
        return CompareOp::Less;
    if (stored == QLatin1String(">="))
        return CompareOp::GreaterEqual;
    if (stored == QLatin1String("<="))
        return CompareOp::LessEqual;
    return CompareOp::Like; // the grammar admits no other operator
}

Comparisons parseStored(const QString& text, ConditionField field)
{
    Comparisons comparisons;
    try {
        for (const ConditionPiece& piece : parseConditionString(text, field))
            comparisons.push_back({piece.name, compareOp(piece.op), piece.value});
    } catch (const ConditionError& error) {
        throw EntryFault(error.message());
    }
    return comparisons;
}

bool meetsAll(QStringView stored, const Comparisons& conditions)
{
    for (const Comparison& c : conditions) {
        if (!meets(stored, c.op, c.value))
            return false;
    }
    return true;
}

// The imports that meet every set's conditions, in RegID order. An import meets a set when any of
// its values of the set's data name does.
std::vector<std::int64_t> importsInEverySet(platform::Database& datafile,
                                            const std::vector<std::pair<QString, Comparisons>>& setConditions)
{
    std::vector<std::int64_t> imports;
    bool first = true;
    for (const auto& [name, conditions] : setConditions) {
        platform::Statement rows =
            datafile.prepare("SELECT [RegID], [Data] FROM [Data] WHERE [DataName]=? COLLATE CASEFOLD");
        rows.bind(1, utf8(name));
        std::vector<std::int64_t> set;
        while (rows.step()) {
            if (meetsAll(QString::fromStdString(rows.text(1)), conditions))
                set.push_back(rows.integer(0));
        }
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        if (first) {
            imports = std::move(set);
            first = false;
        } else {
            std::vector<std::int64_t> both;
            std::set_intersection(imports.begin(), imports.end(), set.begin(), set.end(), std::back_inserter(both));
            imports = std::move(both);
        }
    }
    return imports;
}

// A value as a number, as the summary functions read it: blanks around it allowed.
std::optional<double> valueNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return library::parseNumber(text);
}

library::CellAddress parseAddress(const QString& reference, const char* what)
{
    if (const auto address = library::parseReportCellAddress(reference))
        return *address;
    throw EntryFault(QStringLiteral("The %1 \"%2\" is not a cell reference.").arg(QLatin1String(what), reference));
}

// A rectangle of cells given by its first and last cell; an empty last cell makes it the first
// cell alone, and a last cell left of or above the first gives no cells.
struct Rectangle {
    std::int32_t c1 = 0, r1 = 0, c2 = -1, r2 = -1;
    bool isEmpty() const { return c2 < c1 || r2 < r1; }
    std::int64_t cells() const { return isEmpty() ? 0 : std::int64_t{c2 - c1 + 1} * std::int64_t{r2 - r1 + 1}; }
};

Rectangle rectangle(const QString& from, const QString& to, const char* what)
{
    Rectangle r;
    if (from.isEmpty())
        return r;
    const library::CellAddress first = parseAddress(from, what);
    if (first.column == 0)
        throw EntryFault(QStringLiteral("The %1 \"%2\" is not a cell reference.").arg(QLatin1String(what), from));
    const library::CellAddress last = to.isEmpty() ? first : parseAddress(to, what);
    r = {first.column, first.row, last.column, last.row};
    if (r.cells() > largestRectangle)
        throw EntryFault(QStringLiteral("The cells %1 to %2 are too many for one area.").arg(from, to));
    return r;
}

// The cells of a plain area: the first target cell to the last, where no last cell ("-" or empty)
// makes the first cell a single target cell.
struct PlainTarget {
    Rectangle cells;
    bool singleCell = false;
};

PlainTarget plainTarget(const DataEntry& entry)
{
    const library::CellAddress first = parseAddress(entry.strTargetArea_from, "first target cell");
    if (first.column == 0)
        throw EntryFault(QStringLiteral("The first target cell \"-\" is not a cell reference."));
    library::CellAddress last = entry.strTargetArea_to.isEmpty()
                                    ? library::CellAddress{0, 0}
                                    : parseAddress(entry.strTargetArea_to, "last target cell");
    if (last.column == 0)
        last.column = first.column;
    if (last.row == 0)
        last.row = first.row;
    return {{first.column, first.row, last.column, last.row},
            entry.strTargetArea_to == QLatin1String("-") || entry.strTargetArea_to.isEmpty()};
}

// The target cell of a table with one axis: its row for an X axis, its column for a Y axis.
library::CellAddress tableTarget(const DataEntry& entry)
{
    const library::CellAddress target = parseAddress(entry.strTargetArea_from, "first target cell");
    if (target.column == 0)
        throw EntryFault(QStringLiteral("The first target cell \"-\" is not a cell reference."));
    return target;
}

Rectangle labelCells(const DataEntry& entry, bool x)
{
    return x ? rectangle(entry.strParaX_from, entry.strParaX_to, "first X label cell")
             : rectangle(entry.strParaY_from, entry.strParaY_to, "first Y label cell");
}

enum class Function { Plain, Sum, Avg, Min, Max, Count, Sdv, Other };

Function functionOf(const QString& strDataFunction)
{
    if (strDataFunction.isEmpty())
        return Function::Plain;
    if (strDataFunction == QLatin1String("SUM"))
        return Function::Sum;
    if (strDataFunction == QLatin1String("AVG"))
        return Function::Avg;
    if (strDataFunction == QLatin1String("MIN"))
        return Function::Min;
    if (strDataFunction == QLatin1String("MAX"))
        return Function::Max;
    if (strDataFunction == QLatin1String("COUNT"))
        return Function::Count;
    if (strDataFunction == QLatin1String("SDV"))
        return Function::Sdv;
    return Function::Other;
}

bool needsNumbers(Function f)
{
    return f == Function::Sum || f == Function::Avg || f == Function::Min || f == Function::Max || f == Function::Sdv;
}

// What the values of one target cell come to: whether any value of the data name met the entry's
// conditions at all, and over the qualifying ones (those that also meet the own-data conditions)
// their count and the numbers the summary functions need. Kept small: a table has one per cell.
struct Tally {
    bool anyRow = false;
    bool textValue = false; // a qualifying value that a summary function needs as a number is none
    std::int64_t count = 0;
    double sum = 0, mean = 0, m2 = 0, min = 0, max = 0;

    // Returns true for the first qualifying value.
    bool add(std::string_view data, bool qualifying, Function function)
    {
        anyRow = true;
        if (!qualifying)
            return false;
        ++count;
        if (!needsNumbers(function) || textValue)
            return count == 1;
        const auto number = valueNumber(data);
        if (!number) {
            textValue = true;
            return count == 1;
        }
        const double x = *number;
        sum += x;
        if (function == Function::Min || function == Function::Max) {
            min = count == 1 ? x : std::min(min, x);
            max = count == 1 ? x : std::max(max, x);
        } else if (function == Function::Sdv) {
            // Welford's running variance: no cancellation, so equal values give exactly 0.
            const double delta = x - mean;
            mean += delta / static_cast<double>(count);
            m2 += delta * (x - mean);
        }
        return count == 1;
    }
};

enum class Outcome { Write, Nothing, TextValue };

Outcome summary(Function function, const Tally& tally, platform::CellValue& value)
{
    const platform::CellValue noData = platform::CellValue::ofText("NoData");
    if (function == Function::Count) {
        value = platform::CellValue::ofNumber(static_cast<double>(tally.count));
        return Outcome::Write;
    }
    if (function == Function::Other || !tally.anyRow)
        return Outcome::Nothing;
    if (tally.textValue)
        return Outcome::TextValue;
    const double n = static_cast<double>(tally.count);
    switch (function) {
    case Function::Sum:
        value = platform::CellValue::ofNumber(tally.sum);
        break;
    case Function::Avg:
        value = tally.count == 0 ? noData : platform::CellValue::ofNumber(tally.sum / n);
        break;
    case Function::Min:
        value = tally.count == 0 ? noData : platform::CellValue::ofNumber(tally.min);
        break;
    case Function::Max:
        value = tally.count == 0 ? noData : platform::CellValue::ofNumber(tally.max);
        break;
    case Function::Sdv:
        value = tally.count < 2 ? noData : platform::CellValue::ofNumber(std::sqrt(std::max(0.0, tally.m2 / (n - 1))));
        break;
    default:
        return Outcome::Nothing;
    }
    return Outcome::Write;
}

// The column of a parameter axis: the tag that comes first in the axis name.
std::optional<int> axisParameterIndex(const QString& name)
{
    qsizetype best = -1;
    QString column;
    for (const QString& tag : parameterTags()) {
        const qsizetype at = name.indexOf(tag);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            column = tag.mid(1, tag.size() - 2);
        }
    }
    if (best < 0)
        return std::nullopt;
    return parameterIndex(column);
}

// Hashes a text without a copy: the table fill looks up every value's stored labels.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

enum class LabelSort { None, Ascending, Descending };

// The distinct values that a "Read" axis lists: its parameter column's values of the entry's data
// name, or the values of the axis's own data name, within the axis's period and in its order.
struct LabelQuery {
    std::string sql;
    std::vector<std::string> values; // bound in order
    LabelSort sort = LabelSort::None;
};

// None when the period of a data-name axis is no period.
std::optional<LabelQuery> labelQuery(const DataEntry& entry, bool x, const QDate& today)
{
    const QString& name = x ? entry.strParaX_Name : entry.strParaY_Name;
    const QString& sort = x ? entry.strParaX_Sort : entry.strParaY_Sort;
    const QString& period = x ? entry.strParaX_Period : entry.strParaY_Period;

    LabelQuery query;
    std::string column = "[Data]";
    if (name.contains(QLatin1String("-Parameter"))) {
        const auto index = axisParameterIndex(name);
        if (!index)
            throw EntryFault(QStringLiteral("The axis \"%1\" names no parameter.").arg(name));
        column = std::string("[") + parameterColumns[static_cast<std::size_t>(*index)] + "]";
        query.sql = "SELECT DISTINCT " + column + " COLLATE CASEFOLD FROM [Data] WHERE [DataName]=? COLLATE CASEFOLD";
        query.values.push_back(utf8(entry.strDataName));
        if (period != QLatin1String("NA")) {
            if (const auto range = periodRange(period, today, PeriodOn::ParameterColumn)) {
                query.sql += " AND " + column + ">=? AND " + column + "<=?";
                query.values.push_back(utf8(range->first));
                query.values.push_back(utf8(range->last));
            }
        }
    } else {
        query.sql = "SELECT DISTINCT [Data] COLLATE CASEFOLD FROM [Data] WHERE [DataName]=? COLLATE CASEFOLD";
        query.values.push_back(utf8(name));
        // An axis left without a period takes every value, as "NA" does.
        if (period != QLatin1String("NA") && !period.isEmpty()) {
            const auto range = periodRange(period, today, PeriodOn::DataName);
            if (!range)
                return std::nullopt;
            query.sql += " AND [Data]>=? AND [Data]<=?";
            query.values.push_back(utf8(range->first));
            query.values.push_back(utf8(range->last));
        }
    }
    if (sort != QLatin1String("None")) {
        query.sort = sort == QLatin1String("DESC") ? LabelSort::Descending : LabelSort::Ascending;
        query.sql += " ORDER BY " + column + " COLLATE CASEFOLD" + (query.sort == LabelSort::Descending ? " DESC" : " ASC");
    }
    return query;
}

std::vector<std::string> readLabels(platform::Database& datafile, const LabelQuery& query)
{
    platform::Statement rows = datafile.prepare(query.sql);
    for (std::size_t i = 0; i < query.values.size(); ++i)
        rows.bind(static_cast<int>(i) + 1, query.values[i]);
    std::vector<std::string> labels;
    while (rows.step())
        labels.push_back(rows.text(0));
    return labels;
}

// Numbers sort as numbers when every label is one; the labels keep their stored text, so that
// the table fill finds them again.
void sortNumbersAsNumbers(std::vector<std::string>& labels, bool descending)
{
    std::vector<std::pair<double, std::size_t>> numbers;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto number = valueNumber(labels[i]);
        if (!number)
            return;
        numbers.push_back({*number, i});
    }
    std::stable_sort(numbers.begin(), numbers.end(), [descending](const auto& a, const auto& b) {
        return descending ? a.first > b.first : a.first < b.first;
    });
    std::vector<std::string> sorted;
    sorted.reserve(labels.size());
    for (const auto& [number, index] : numbers)
        sorted.push_back(std::move(labels[index]));
    labels = std::move(sorted);
}

} // namespace

AreaFill areaFillFor(const QString& x, const QString& y)
{
    const auto labelled = [](const QString& mode) {
        return mode == QLatin1String("Read") || mode == QLatin1String("Refer");
    };
    const auto none = [](const QString& mode) { return mode == QLatin1String("None") || mode.isEmpty(); };
    if (labelled(x) && labelled(y))
        return AreaFill::TableXY;
    if (labelled(x))
        return AreaFill::TableX;
    if (labelled(y))
        return AreaFill::TableY;
    if (none(x) && none(y))
        return AreaFill::Plain;
    return AreaFill::None;
}

void createScratchTables(platform::Database& datafile)
{
    datafile.exec("CREATE TEMP TABLE IF NOT EXISTS [TempTable] ([RegID] INTEGER PRIMARY KEY);"
                  "CREATE TEMP TABLE IF NOT EXISTS [TempTableX] ([RegID] INTEGER PRIMARY KEY);"
                  "CREATE TEMP TABLE IF NOT EXISTS [TempTableY] ([RegID] INTEGER PRIMARY KEY);");
}

QString plainFunctionMessage()
{
    return QStringLiteral("A special function you entered is not applicable for string type data. Please make "
                          "correction by Option - Edit registered report Menu.");
}

QString tableFunctionMessage()
{
    return QStringLiteral("A special function you entered is not applicable for string type data. Please make "
                          "correction by Option - Edit registered report Menu, or check data.");
}

// ---- One value row of the data name: its import, its value and its parameters.

struct EntryFill::ValueRow {
    std::int64_t regId = 0;
    std::string_view data;
    std::array<std::string_view, 6> parameters{}; // in the order of parameterColumns; Null reads as ""
    std::array<bool, 6> nullParameter{};          // a Null parameter meets no condition
};

EntryFill::EntryFill(platform::Database& datafile, platform::Workbook& workbook, std::string sheet,
                     const DataEntry& entry, platform::Dialogs& messages, const QDate& today)
    : m_datafile(datafile), m_workbook(workbook), m_sheet(std::move(sheet)), m_entry(entry), m_messages(messages),
      m_today(today)
{
}

QString EntryFill::entryName() const
{
    return QStringLiteral("data entry %1, worksheet \"%2\"").arg(m_entry.intDataNo).arg(m_entry.strWorkSheet);
}

void EntryFill::FillDataArea()
{
    const AreaFill fill = areaFillFor(m_entry.strParaX_ReadRefer, m_entry.strParaY_ReadRefer);
    // An entry is filled whole or not at all: its conditions are read and every cell it may write
    // is checked before the first is written.
    if (fill != AreaFill::None)
        prepareConditions();
    checkTargetsWritable(fill);
    if (m_entry.strParaX_ReadRefer == QLatin1String("Read"))
        FillAxisLabelsX();
    if (m_entry.strParaY_ReadRefer == QLatin1String("Read"))
        FillAxisLabelsY();
    switch (fill) {
    case AreaFill::TableXY:
        FillTableXY();
        break;
    case AreaFill::TableX:
        FillTableX();
        break;
    case AreaFill::TableY:
        FillTableY();
        break;
    case AreaFill::Plain:
        FillPlainArea();
        break;
    case AreaFill::None:
        break;
    }
}

// The label cells of "Read" axes and the cells of the area: a table's crossings of its label
// columns and rows, a plain area's target cells (a summary writes its first cell only).
void EntryFill::checkTargetsWritable(AreaFill fill)
{
    const bool readX = m_entry.strParaX_ReadRefer == QLatin1String("Read");
    const bool readY = m_entry.strParaY_ReadRefer == QLatin1String("Read");
    const bool x = fill == AreaFill::TableXY || fill == AreaFill::TableX;
    const bool y = fill == AreaFill::TableXY || fill == AreaFill::TableY;
    const Rectangle xCells = x || readX ? labelCells(m_entry, true) : Rectangle{};
    const Rectangle yCells = y || readY ? labelCells(m_entry, false) : Rectangle{};
    std::vector<Rectangle> ranges;
    if (readX)
        ranges.push_back(xCells);
    if (readY)
        ranges.push_back(yCells);
    if (fill == AreaFill::TableXY && !xCells.isEmpty() && !yCells.isEmpty()) {
        ranges.push_back({xCells.c1, yCells.r1, xCells.c2, yCells.r2});
    } else if (fill == AreaFill::TableX && !xCells.isEmpty()) {
        const library::CellAddress target = tableTarget(m_entry);
        ranges.push_back({xCells.c1, target.row, xCells.c2, target.row});
    } else if (fill == AreaFill::TableY && !yCells.isEmpty()) {
        const library::CellAddress target = tableTarget(m_entry);
        ranges.push_back({target.column, yCells.r1, target.column, yCells.r2});
    } else if (fill == AreaFill::Plain) {
        const Rectangle cells = plainTarget(m_entry).cells;
        const bool summary = functionOf(m_entry.strDataFunction) != Function::Plain;
        ranges.push_back(summary ? Rectangle{cells.c1, cells.r1, cells.c1, cells.r1} : cells);
    }
    for (const Rectangle& cells : ranges) {
        if (cells.isEmpty())
            continue;
        const std::string refusal = m_workbook.unwritableCells(m_sheet, cells.r1, cells.c1 - columnCodeOffset,
                                                               cells.r2, cells.c2 - columnCodeOffset);
        if (!refusal.empty())
            throw EntryFault(QString::fromStdString(refusal));
    }
}

// Straight into the workbook, which keeps a run's writes apart and merges them into the sheet in
// order at the save: a later value of the same cell replaces an earlier one.
void EntryFill::write(std::int32_t columnCode, std::int32_t row, platform::CellValue value)
{
    m_workbook.setValue(m_sheet, row, columnCode - columnCodeOffset, value);
}

// A label goes into its cell as typed (a number, a date, a time, a logical value) where the cell
// then reads back as the stored label, and as text where it would read back as another text ("007"
// as 7, "2005/06/01 10:30:00" as its date alone), so that the cell shows the label.
platform::CellValue EntryFill::labelValue(std::int32_t columnCode, std::int32_t row, const std::string& label)
{
    platform::CellValue value = platform::CellValue::ofText(label);
    const platform::Cell typed = m_workbook.typedCell(m_sheet, row, columnCode - columnCodeOffset, value);
    std::string readBack;
    try {
        readBack = utf8(library::normaliseLabelValue(typed, m_workbook.date1904()));
    } catch (const library::NormalisationError&) {
        // reads back as no label at all
    }
    if (matchKey(std::move(readBack)) != matchKey(label))
        value.literal = true;
    return value;
}

// The text by which a label cell finds its rows. A label that the entry wrote is the stored text it
// was written from, whatever the cell makes of it: its format may read it as another date or as no
// date at all, and a table's header may have numbered it. Any other label cell is read through the
// cell value normalisation.
std::string EntryFill::labelText(const platform::Sheet& sheet, std::int32_t columnCode, std::int32_t row) const
{
    if (const auto written = m_writtenLabels.find({columnCode, row}); written != m_writtenLabels.end())
        return written->second;
    const std::int32_t column = columnCode - columnCodeOffset;
    try {
        return utf8(library::normaliseLabelValue(sheet.cell(row, column), m_workbook.date1904()));
    } catch (const library::NormalisationError& error) {
        throw EntryFault(
            QStringLiteral("The label in %1 cannot be read: %2")
                .arg(QString::fromStdString(platform::cellReference(row, column)), QString::fromUtf8(error.what())));
    }
}

// ---- Conditions

// Conditions on the entry's own data name pick its values and are kept; the others pick imports,
// one set each, and are returned: the imports in every set are the ones whose values are used.
EntryFill::ImportConditions EntryFill::sortQueryConditions()
{
    ImportConditions setConditions;
    for (Comparison& c : parseStored(m_entry.strQuery, ConditionField::Query)) {
        if (c.name == m_entry.strDataName)
            m_ownConditions.push_back(std::move(c));
        else
            setConditions.push_back({c.name, Comparisons{c}});
    }
    // A date period on a data name is one more set; one on a parameter column is a parameter
    // condition. A period that is no keyword limits nothing, as "NA" does.
    if (!m_entry.strDateQuery_Data.isEmpty() && m_entry.strDateQuery_Period != QLatin1String("NA") &&
        !m_entry.strDateQuery_Data.contains(QLatin1String("-Parameter"))) {
        if (auto date = BuildDateCondition(m_entry.strDateQuery_Period, m_entry.strDateQuery_Data, m_today))
            setConditions.push_back({m_entry.strDateQuery_Data, Comparisons(date->begin() + 1, date->end())});
    }
    return setConditions;
}

void EntryFill::prepareParameterConditions()
{
    m_parameterConditions = parseStored(m_entry.strParameterQuery, ConditionField::ParameterQuery);
    addParameterPeriodConditions(m_parameterConditions, m_entry.strDateQuery_Data, m_entry.strDateQuery_Period,
                                 m_today);
    for (const Comparison& c : m_parameterConditions) {
        const int column = parameterIndex(c.name);
        if (column < 0)
            throw EntryFault(QStringLiteral("The condition on \"%1\" names no parameter column.").arg(c.name));
        m_parameterConditionColumns.push_back(column);
    }
}

void EntryFill::prepareConditions()
{
    if (m_conditionsReady)
        return;
    m_conditionsReady = true;

    const ImportConditions setConditions = sortQueryConditions();
    prepareParameterConditions();
    blnHasQuery = !setConditions.empty();
    const std::vector<std::int64_t> imports = importsInEverySet(m_datafile, setConditions);

    m_datafile.exec("DELETE FROM [TempTable]");
    if (!imports.empty()) {
        platform::Savepoint scratch(m_datafile);
        platform::Statement insert = m_datafile.prepare("INSERT INTO [TempTable] ([RegID]) VALUES (?)");
        for (const std::int64_t regId : imports) {
            insert.bind(1, regId);
            insert.run();
            insert.reset();
        }
        scratch.release();
    }
}

bool EntryFill::passesParameters(const ValueRow& row) const
{
    for (std::size_t i = 0; i < m_parameterConditions.size(); ++i) {
        const auto column = static_cast<std::size_t>(m_parameterConditionColumns[i]);
        // A Null parameter (the area has no such parameter, or no label belongs to the cell) is no
        // value at all: it meets no comparison, as in SQL.
        if (row.nullParameter[column])
            return false;
        const std::string_view stored = row.parameters[column];
        const Comparison& c = m_parameterConditions[i];
        if (!meets(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())), c.op, c.value))
            return false;
    }
    return true;
}

bool EntryFill::selected(QStringView data) const
{
    for (const Comparison& c : m_ownConditions) {
        if (!selects(data, c.op, c.value))
            return false;
    }
    return true;
}

bool EntryFill::qualifies(QStringView data) const
{
    return meetsAll(data, m_ownConditions);
}

// Reads the values of the entry's data name that its import sets and parameter conditions leave,
// and hands each that the own-data conditions select to `visit` with whether it qualifies under
// them; `visit` returns false when it needs no more. Only the parameter columns in `parameters`
// (and those of the conditions) are read. No value is held: each lives until the next is read.
template <typename Visit> void EntryFill::readValueRows(RowOrder order, std::vector<int> parameters, Visit&& visit)
{
    parameters.insert(parameters.end(), m_parameterConditionColumns.begin(), m_parameterConditionColumns.end());
    std::sort(parameters.begin(), parameters.end());
    parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());
    std::string columns = "[RegID], [Data]";
    for (const int p : parameters)
        columns += std::string(", [") + parameterColumns[static_cast<std::size_t>(p)] + "]";

    std::array<bool, 6> conditioned{}; // Null matters to a condition only; a label finds nothing either way
    for (const int p : m_parameterConditionColumns)
        conditioned[static_cast<std::size_t>(p)] = true;
    ValueRow row;
    // Returns false when `visit` needs no more values.
    const auto offer = [&](const platform::Statement& values, std::int64_t regId) -> bool {
        row.regId = regId;
        row.data = values.textView(1);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int field = static_cast<int>(i) + 2;
            const auto p = static_cast<std::size_t>(parameters[i]);
            row.nullParameter[p] = conditioned[p] && values.isNull(field);
            row.parameters[p] = values.textView(field);
        }
        if (!passesParameters(row))
            return true;
        if (m_ownConditions.empty())
            return visit(row, true);
        const QString data = QString::fromUtf8(row.data.data(), static_cast<qsizetype>(row.data.size()));
        return !selected(data) || visit(row, qualifies(data));
    };

    if (order == RowOrder::Stored)
        offerValuesAsStored(columns, offer);
    else
        offerValuesByImport(order, columns, offer);
}

// The imports whose values are used: those in every condition set, or all.
std::string EntryFill::qualifyingImports() const
{
    return blnHasQuery ? "SELECT c.[RegID] FROM [ControlTable] AS c JOIN [TempTable] AS t ON c.[RegID]=t.[RegID]"
                       : "SELECT c.[RegID] FROM [ControlTable] AS c";
}

// RowOrder::Stored: [Data] in one pass as it lies, each value's import looked up among the
// qualifying ones in memory rather than joined row by row.
template <typename Offer> void EntryFill::offerValuesAsStored(const std::string& columns, Offer&& offer)
{
    std::unordered_set<std::int64_t> qualifying;
    {
        platform::Statement rows = m_datafile.prepare(qualifyingImports());
        while (rows.step())
            qualifying.insert(rows.integer(0));
    }
    platform::Statement values =
        m_datafile.prepare("SELECT " + columns + " FROM [Data] WHERE [DataName]=? COLLATE CASEFOLD");
    values.bind(1, utf8(m_entry.strDataName));
    std::optional<std::int64_t> lastImport;
    bool lastQualifies = false;
    while (values.step()) {
        // An import's values lie together: the last answer is most often the one.
        const std::int64_t regId = values.integer(0);
        if (regId != lastImport) {
            lastImport = regId;
            lastQualifies = qualifying.count(regId) > 0;
        }
        if (lastQualifies && !offer(values, regId))
            return;
    }
}

// An order is the database's: the qualifying imports newest first by [Date/Time], then by RegID,
// or by RegID, and each import's values through the RegID index, in the order the import stored them.
template <typename Offer> void EntryFill::offerValuesByImport(RowOrder order, const std::string& columns, Offer&& offer)
{
    std::vector<std::int64_t> ordered;
    {
        platform::Statement rows = m_datafile.prepare(
            qualifyingImports() +
            (order == RowOrder::NewestFirst ? " ORDER BY c.[Date/Time] DESC, c.[RegID] DESC" : " ORDER BY c.[RegID]"));
        while (rows.step())
            ordered.push_back(rows.integer(0));
    }
    platform::Statement values = m_datafile.prepare(
        "SELECT " + columns + " FROM [Data] WHERE [RegID]=? AND [DataName]=? COLLATE CASEFOLD ORDER BY rowid");
    values.bind(2, utf8(m_entry.strDataName));
    for (const std::int64_t regId : ordered) {
        values.bind(1, regId);
        while (values.step()) {
            if (!offer(values, regId))
                return;
        }
        values.reset();
    }
}

// ---- The plain area: no axis

void EntryFill::FillPlainArea()
{
    prepareConditions();
    // Named variables, not a structured binding: the lambda below captures them, which clang 14 refuses.
    const PlainTarget plain = plainTarget(m_entry);
    const Rectangle& target = plain.cells;
    const bool singleCell = plain.singleCell;
    const Function function = functionOf(m_entry.strDataFunction);

    if (function != Function::Plain) {
        // A summary needs no order and no value held: each is folded in as it is read.
        Tally tally;
        readValueRows(RowOrder::Stored, {}, [&](const ValueRow& row, bool qualifying) {
            tally.add(row.data, qualifying, function);
            return !tally.textValue; // the message is all that is left to say
        });
        platform::CellValue value;
        switch (summary(function, tally, value)) {
        case Outcome::Write:
            write(target.c1, target.r1, value);
            break;
        case Outcome::TextValue:
            m_messages.alert(plainFunctionMessage());
            break;
        case Outcome::Nothing:
            break;
        }
        return;
    }

    if (target.cells() > largestRectangle)
        throw EntryFault(QStringLiteral("The target cells %1 to %2 are too many for one area.")
                             .arg(m_entry.strTargetArea_from, m_entry.strTargetArea_to));
    if (target.isEmpty())
        return;
    // The values go into the cells in order as they are read, until either runs out. "DR" (or no
    // direction): down each column, then across; otherwise across each row, then down.
    const bool downFirst = m_entry.strFillDirection.isEmpty() || m_entry.strFillDirection == QLatin1String("DR");
    const std::int64_t inner = downFirst ? target.r2 - target.r1 + 1 : target.c2 - target.c1 + 1;
    const std::int64_t capacity = target.cells();
    std::int64_t next = 0;
    readValueRows(singleCell ? RowOrder::NewestFirst : RowOrder::ImportOrder, {},
                  [&](const ValueRow& row, bool qualifying) {
                      if (!qualifying)
                          return true;
                      const auto o = static_cast<std::int32_t>(next / inner);
                      const auto i = static_cast<std::int32_t>(next % inner);
                      platform::CellValue value = platform::CellValue::ofText(std::string(row.data));
                      if (downFirst)
                          write(target.c1 + o, target.r1 + i, std::move(value));
                      else
                          write(target.c1 + i, target.r1 + o, std::move(value));
                      return ++next < capacity;
                  });
    if (next == 0)
        write(target.c1, target.r1, platform::CellValue::ofText({}));
}

// ---- Axis tables

struct EntryFill::Axis {
    struct Label {
        std::int32_t column = 0; // column code
        std::int32_t row = 0;
        bool hasData = true; // a data-name label that no import carries is skipped
    };
    bool used = false;
    int parameter = -1; // the parameter column of a parameter axis; -1 for a data-name axis
    std::vector<Label> labels;
    std::unordered_map<std::string, std::vector<int>> byKey;     // label text -> labels
    std::unordered_map<std::int64_t, std::vector<int>> byImport; // data-name axis: RegID -> labels
    static const std::vector<int>& none()
    {
        static const std::vector<int> empty;
        return empty;
    }
    // The labels that a value row belongs to on this axis.
    const std::vector<int>& labelsOf(std::int64_t regId, const std::string& parameterKey) const
    {
        if (parameter >= 0) {
            const auto found = byKey.find(parameterKey);
            return found == byKey.end() ? none() : found->second;
        }
        const auto found = byImport.find(regId);
        return found == byImport.end() ? none() : found->second;
    }
};

EntryFill::Axis EntryFill::readAxis(Side side)
{
    const bool x = side == Side::X;
    const QString& name = x ? m_entry.strParaX_Name : m_entry.strParaY_Name;
    const Rectangle cells = labelCells(m_entry, x);
    Axis axis;
    axis.used = true;
    if (name.contains(QLatin1String("-Parameter"))) {
        const auto index = axisParameterIndex(name);
        if (!index)
            throw EntryFault(QStringLiteral("The axis \"%1\" names no parameter.").arg(name));
        axis.parameter = *index;
    }

    const platform::Sheet& sheet = m_workbook.sheet(m_sheet);
    for (std::int32_t c = cells.c1; c <= cells.c2 && !cells.isEmpty(); ++c) {
        for (std::int32_t r = cells.r1; r <= cells.r2; ++r) {
            std::string text = labelText(sheet, c, r);
            const int index = static_cast<int>(axis.labels.size());
            axis.labels.push_back({c, r, axis.parameter >= 0});
            // Empty values are never stored, so an empty label finds nothing on either kind of axis.
            if (!text.empty())
                axis.byKey[matchKey(std::move(text))].push_back(index);
        }
    }

    if (axis.parameter < 0 && !axis.labels.empty()) {
        // A data-name axis: the imports in which the axis's data name holds each label.
        platform::Statement rows =
            m_datafile.prepare("SELECT [RegID], [Data] FROM [Data] WHERE [DataName]=? COLLATE CASEFOLD");
        rows.bind(1, utf8(name));
        while (rows.step()) {
            const auto found = axis.byKey.find(matchKey(rows.text(1)));
            if (found == axis.byKey.end())
                continue;
            std::vector<int>& labels = axis.byImport[rows.integer(0)];
            for (const int index : found->second) {
                axis.labels[static_cast<std::size_t>(index)].hasData = true;
                if (std::find(labels.begin(), labels.end(), index) == labels.end())
                    labels.push_back(index);
            }
        }
    }
    return axis;
}

void EntryFill::FillTableXY()
{
    fillTable(true, true);
}

void EntryFill::FillTableX()
{
    fillTable(true, false);
}

void EntryFill::FillTableY()
{
    fillTable(false, true);
}

// An axis table's cells: its axes (an unused one is empty and counts as one label), the target cell
// of a table with one axis, and the tally of each crossing of an X label and a Y label.
struct EntryFill::Table {
    Axis x, y;
    library::CellAddress target;
    Function function = Function::Plain;
    std::size_t nx = 1, ny = 1;
    std::vector<Tally> tallies;
    std::vector<std::string> firsts; // plain values: each cell's newest qualifying value

    std::size_t cell(std::size_t xi, std::size_t yi) const { return xi * ny + yi; }
};

// One area of an axis table: every crossing cell of its labels gets the values of the data name
// that carry the cell's labels and meet the entry's conditions, read in one pass and tallied per cell.
void EntryFill::fillTable(bool useX, bool useY)
{
    prepareConditions();
    std::optional<Table> table = layOutTable(useX, useY);
    if (!table)
        return;
    tallyValues(*table);
    writeCrossings(*table);
}

// The table's axes and cells; none when an axis has no labels.
std::optional<EntryFill::Table> EntryFill::layOutTable(bool useX, bool useY)
{
    Table table;
    if (useX)
        table.x = readAxis(Side::X);
    if (useY)
        table.y = readAxis(Side::Y);
    table.target = useX && useY ? library::CellAddress{0, 0} : tableTarget(m_entry);
    table.nx = useX ? table.x.labels.size() : 1;
    table.ny = useY ? table.y.labels.size() : 1;
    if (table.nx == 0 || table.ny == 0)
        return std::nullopt;
    if (static_cast<std::int64_t>(table.nx) * static_cast<std::int64_t>(table.ny) > largestRectangle)
        throw EntryFault(
            QStringLiteral("The table has %1 x %2 crossing cells, too many for one area.").arg(table.nx).arg(table.ny));
    table.function = functionOf(m_entry.strDataFunction);
    table.tallies.resize(table.nx * table.ny);
    if (table.function == Function::Plain)
        table.firsts.resize(table.nx * table.ny);
    return table;
}

// The labels of a value on one axis; values come grouped, so the last answer is kept.
struct EntryFill::LabelLookup {
    explicit LabelLookup(const Axis& axis) : axis(axis) {}

    const std::vector<int>& of(const ValueRow& row)
    {
        static const std::vector<int> only = {0}; // an unused axis is one label
        if (!axis.used)
            return only;
        if (axis.parameter >= 0) {
            const std::string_view text = row.parameters[static_cast<std::size_t>(axis.parameter)];
            if (!last || text != lastText) {
                auto known = seen.find(text);
                if (known == seen.end()) {
                    std::string stored(text);
                    const std::vector<int>* labels = &axis.labelsOf(0, matchKey(stored));
                    known = seen.emplace(std::move(stored), labels).first;
                }
                lastText = known->first;
                last = known->second;
            }
        } else if (!last || row.regId != lastImport) {
            lastImport = row.regId;
            last = &axis.labelsOf(row.regId, {});
        }
        return *last;
    }

    const Axis& axis;
    std::string_view lastText; // a key of `seen`
    std::int64_t lastImport = -1;
    const std::vector<int>* last = nullptr;
    std::unordered_map<std::string, const std::vector<int>*, TextHash, std::equal_to<>> seen; // text -> labels
};

// Folds each value of the data name into the tallies of the cells its labels cross. Plain values
// take each cell's newest qualifying value; a summary folds its values in as read.
void EntryFill::tallyValues(Table& table)
{
    std::vector<int> parameters;
    for (const Axis* axis : {&table.x, &table.y}) {
        if (axis->used && axis->parameter >= 0)
            parameters.push_back(axis->parameter);
    }
    const bool plain = table.function == Function::Plain;
    LabelLookup xLookup(table.x);
    LabelLookup yLookup(table.y);
    readValueRows(plain ? RowOrder::NewestFirst : RowOrder::Stored, std::move(parameters),
                  [&](const ValueRow& row, bool qualifying) {
                      const std::vector<int>& ys = yLookup.of(row);
                      for (const int xi : xLookup.of(row)) {
                          for (const int yi : ys) {
                              const std::size_t cell =
                                  table.cell(static_cast<std::size_t>(xi), static_cast<std::size_t>(yi));
                              if (table.tallies[cell].add(row.data, qualifying, table.function) && plain)
                                  table.firsts[cell] = row.data;
                          }
                      }
                      return true;
                  });
}

// Crossing cells in the walk order: X label by X label, within each the Y labels; a later label
// in the same cell overwrites an earlier one.
void EntryFill::writeCrossings(Table& table)
{
    bool textValue = false;
    for (std::size_t xi = 0; xi < table.nx; ++xi) {
        if (table.x.used && !table.x.labels[xi].hasData)
            continue;
        for (std::size_t yi = 0; yi < table.ny; ++yi) {
            if (table.y.used && !table.y.labels[yi].hasData)
                continue;
            const std::int32_t column = table.x.used ? table.x.labels[xi].column : table.target.column;
            const std::int32_t row = table.y.used ? table.y.labels[yi].row : table.target.row;
            const std::size_t cell = table.cell(xi, yi);
            if (table.function == Function::Plain) {
                write(column, row, platform::CellValue::ofText(std::move(table.firsts[cell])));
                continue;
            }
            platform::CellValue value;
            switch (summary(table.function, table.tallies[cell], value)) {
            case Outcome::Write:
                write(column, row, value);
                break;
            case Outcome::TextValue:
                textValue = true;
                break;
            case Outcome::Nothing:
                break;
            }
        }
    }
    if (textValue)
        m_messages.alert(tableFunctionMessage() + QStringLiteral(" (") + entryName() + QStringLiteral(")"));
}

// ---- Axis labels in "Read" mode

void EntryFill::FillAxisLabelsX()
{
    FillAxisLabels(Side::X);
}

void EntryFill::FillAxisLabelsY()
{
    FillAxisLabels(Side::Y);
}

void EntryFill::FillAxisLabels(Side side)
{
    const bool x = side == Side::X;
    const Rectangle cells = labelCells(m_entry, x);
    const std::optional<LabelQuery> query = labelQuery(m_entry, x, m_today);
    if (!query) {
        m_messages.alert(x ? QStringLiteral("An error occured while filling X parameter (date) for a table. "
                                           "Please check if you properly specify period for Parameter X.")
                          : QStringLiteral("An error occured while filling Y parameter (date) for a table. "
                                           "Please check if you properly specify period for Parameter Y."));
        return;
    }
    std::vector<std::string> labels = readLabels(m_datafile, *query);
    if (query->sort != LabelSort::None)
        sortNumbersAsNumbers(labels, query->sort == LabelSort::Descending);

    // Written together: the labels that land in a table's header are named against the header as
    // it stands once the whole axis is written, not against the old labels they replace.
    std::vector<platform::Workbook::CellWrite> writes;
    std::size_t next = 0;
    for (std::int32_t c = cells.c1; c <= cells.c2 && !cells.isEmpty() && next < labels.size(); ++c) {
        for (std::int32_t r = cells.r1; r <= cells.r2 && next < labels.size(); ++r) {
            std::string& label = labels[next++];
            writes.push_back({r, c - columnCodeOffset, labelValue(c, r, label)});
            m_writtenLabels[{c, r}] = std::move(label);
        }
    }
    m_workbook.setValues(m_sheet, writes);
}

} // namespace reporter
