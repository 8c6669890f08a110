#include "reporter/core/EntryFill.h"

#include "library/CellAddress.h"
#include "library/ValueText.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/SheetEditor.h"
#include "platform/workbook/TypedNumber.h"
#include "reporter/core/ConditionString.h"
#include "reporter/core/PeriodConditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace reporter {

namespace {

constexpr std::int32_t columnCodeOffset = 64; // a column code is the column number plus 64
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

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The key under which a text is matched as the datafile's text columns compare: letters without
// regard to case (ASCII, as the columns' collation).
std::string matchKey(std::string text)
{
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
    bool add(const std::string& data, bool qualifying, Function function)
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

// A label as it is written into its cell: a number where the number reads back as the same text,
// otherwise text ("007" and "1.50" stay as stored), so that the table fill finds it again.
platform::CellValue labelValue(std::string label)
{
    if (const auto number = platform::typedNumber(label); number && platform::numberText(*number) != label)
        return platform::CellValue::ofLiteralText(std::move(label));
    return platform::CellValue::ofText(std::move(label));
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
    std::string data;
    std::array<std::string, 6> parameters; // in the order of parameterColumns; Null reads as ""
};

EntryFill::EntryFill(platform::Database& datafile, platform::Workbook& workbook, std::string sheet,
                     const DataEntry& entry, RunMessages& messages, const QDate& today)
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
    if (m_entry.strParaX_ReadRefer == QLatin1String("Read"))
        FillAxisLabelsX();
    if (m_entry.strParaY_ReadRefer == QLatin1String("Read"))
        FillAxisLabelsY();
    switch (areaFillFor(m_entry.strParaX_ReadRefer, m_entry.strParaY_ReadRefer)) {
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

void EntryFill::write(std::int32_t columnCode, std::int32_t row, platform::CellValue value)
{
    m_pending.push_back({row, columnCode - columnCodeOffset, std::move(value)});
}

// The cells go into the sheet row by row, the order in which the sheet keeps them, so that a large
// area costs no more than its cells; where a cell was written twice the later value stays.
void EntryFill::flush()
{
    std::vector<std::uint32_t> order(m_pending.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const PendingCell& x = m_pending[a];
        const PendingCell& y = m_pending[b];
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PendingCell& cell = m_pending[order[i]];
        const bool overwritten = i + 1 < order.size() && m_pending[order[i + 1]].row == cell.row &&
                                 m_pending[order[i + 1]].column == cell.column;
        if (!overwritten)
            m_workbook.setValue(m_sheet, cell.row, cell.column, cell.value);
    }
    m_pending.clear();
}

// ---- Conditions

void EntryFill::prepareConditions()
{
    if (m_conditionsReady)
        return;
    m_conditionsReady = true;

    // Conditions on the entry's own data name pick its values; the others pick imports, one set
    // each, and the imports in every set are the ones whose values are used.
    std::vector<std::pair<QString, Comparisons>> setConditions;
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
    m_parameterConditions = parseStored(m_entry.strParameterQuery, ConditionField::ParameterQuery);
    addParameterPeriodConditions(m_parameterConditions, m_entry.strDateQuery_Data, m_entry.strDateQuery_Period,
                                 m_today);
    for (const Comparison& c : m_parameterConditions) {
        if (parameterIndex(c.name) < 0)
            throw EntryFault(QStringLiteral("The condition on \"%1\" names no parameter column.").arg(c.name));
    }

    blnHasQuery = !setConditions.empty();
    std::vector<std::int64_t> imports;
    bool first = true;
    for (const auto& [name, conditions] : setConditions) {
        // An import meets a condition when any of its values of that data name does.
        platform::Statement rows = m_datafile.prepare("SELECT [RegID], [Data] FROM [Data] WHERE [DataName]=?");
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
    for (const Comparison& c : m_parameterConditions) {
        const std::string& stored = row.parameters[static_cast<std::size_t>(parameterIndex(c.name))];
        if (!meets(QString::fromStdString(stored), c.op, c.value))
            return false;
    }
    return true;
}

bool EntryFill::selected(const ValueRow& row) const
{
    for (const Comparison& c : m_ownConditions) {
        if (!selects(QString::fromStdString(row.data), c.op, c.value))
            return false;
    }
    return true;
}

bool EntryFill::qualifies(const ValueRow& row) const
{
    return m_ownConditions.empty() || meetsAll(QString::fromStdString(row.data), m_ownConditions);
}

// Reads the values of the entry's data name that its import sets and parameter conditions leave,
// in one pass over [Data], and hands each that the own-data conditions select to `visit` with whether
// it qualifies under them. Only the parameter columns in `parameters` (and those of the conditions) are read.
// The imports (a few rows of [ControlTable]) are looked up in memory rather than joined row by row,
// and an order is made in memory: newest import first by [Date/Time], then by RegID, or by RegID;
// within one import the values keep the order in which it stored them.
template <typename Visit> void EntryFill::readValueRows(RowOrder order, std::vector<int> parameters, Visit&& visit)
{
    std::unordered_map<std::int64_t, std::string> imports; // RegID -> [Date/Time]
    {
        platform::Statement rows = m_datafile.prepare(
            blnHasQuery ? "SELECT c.[RegID], c.[Date/Time] FROM [ControlTable] AS c JOIN [TempTable] AS t ON "
                          "c.[RegID]=t.[RegID]"
                        : "SELECT [RegID], [Date/Time] FROM [ControlTable]");
        while (rows.step())
            imports.emplace(rows.integer(0), rows.text(1));
    }
    for (const Comparison& c : m_parameterConditions)
        parameters.push_back(parameterIndex(c.name));
    std::sort(parameters.begin(), parameters.end());
    parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());

    std::string sql = "SELECT [RegID], [Data]";
    for (const int p : parameters)
        sql += std::string(", [") + parameterColumns[static_cast<std::size_t>(p)] + "]";
    sql += " FROM [Data] WHERE [DataName]=?";
    platform::Statement rows = m_datafile.prepare(sql);
    rows.bind(1, utf8(m_entry.strDataName));

    std::vector<std::pair<const std::string*, ValueRow>> kept; // for an order: the import's date, the row
    ValueRow row;
    auto import = imports.end();
    while (rows.step()) {
        // An import's values lie together: the last one found is most often the one.
        const std::int64_t regId = rows.integer(0);
        if (import == imports.end() || import->first != regId)
            import = imports.find(regId);
        if (import == imports.end())
            continue;
        row.regId = regId;
        row.data.assign(rows.textView(1));
        for (std::size_t i = 0; i < parameters.size(); ++i)
            row.parameters[static_cast<std::size_t>(parameters[i])].assign(rows.textView(static_cast<int>(i) + 2));
        if (!m_parameterConditions.empty() && !passesParameters(row))
            continue;
        if (!selected(row))
            continue;
        if (order == RowOrder::None)
            visit(row, qualifies(row));
        else
            kept.emplace_back(&import->second, row);
    }
    if (order == RowOrder::NewestFirst) {
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            if (*a.first != *b.first)
                return *a.first > *b.first;
            return a.second.regId > b.second.regId;
        });
    } else if (order == RowOrder::ImportOrder) {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.second.regId < b.second.regId; });
    }
    for (const auto& [date, kept_row] : kept)
        visit(kept_row, qualifies(kept_row));
}

// ---- The plain area: no axis

void EntryFill::FillPlainArea()
{
    prepareConditions();
    const library::CellAddress first = parseAddress(m_entry.strTargetArea_from, "first target cell");
    if (first.column == 0)
        throw EntryFault(QStringLiteral("The first target cell \"-\" is not a cell reference."));
    library::CellAddress last = m_entry.strTargetArea_to.isEmpty()
                                    ? library::CellAddress{0, 0}
                                    : parseAddress(m_entry.strTargetArea_to, "last target cell");
    // No last cell is a single target cell, as "-" is.
    const bool singleCell = m_entry.strTargetArea_to == QLatin1String("-") || m_entry.strTargetArea_to.isEmpty();
    if (last.column == 0)
        last.column = first.column;
    if (last.row == 0)
        last.row = first.row;
    const Function function = functionOf(m_entry.strDataFunction);

    if (function != Function::Plain) {
        Tally tally;
        readValueRows(singleCell ? RowOrder::NewestFirst : RowOrder::ImportOrder, {},
                      [&](const ValueRow& row, bool qualifying) { tally.add(row.data, qualifying, function); });
        platform::CellValue value;
        switch (summary(function, tally, value)) {
        case Outcome::Write:
            write(first.column, first.row, value);
            break;
        case Outcome::TextValue:
            m_messages.show(plainFunctionMessage());
            break;
        case Outcome::Nothing:
            break;
        }
        flush();
        return;
    }

    const Rectangle target{first.column, first.row, last.column, last.row};
    if (target.cells() > largestRectangle)
        throw EntryFault(QStringLiteral("The target cells %1 to %2 are too many for one area.")
                             .arg(m_entry.strTargetArea_from, m_entry.strTargetArea_to));
    if (target.isEmpty())
        return;
    std::vector<std::string> values;
    const std::int64_t capacity = target.cells();
    readValueRows(singleCell ? RowOrder::NewestFirst : RowOrder::ImportOrder, {},
                  [&](const ValueRow& row, bool qualifying) {
                      if (qualifying && static_cast<std::int64_t>(values.size()) < capacity)
                          values.push_back(row.data);
                  });
    if (values.empty()) {
        write(first.column, first.row, platform::CellValue::ofText({}));
        flush();
        return;
    }
    // "DR" (or no direction): down each column, then across; otherwise across each row, then down.
    const bool downFirst = m_entry.strFillDirection.isEmpty() || m_entry.strFillDirection == QLatin1String("DR");
    std::size_t next = 0;
    const std::int32_t outer1 = downFirst ? target.c1 : target.r1, outer2 = downFirst ? target.c2 : target.r2;
    const std::int32_t inner1 = downFirst ? target.r1 : target.c1, inner2 = downFirst ? target.r2 : target.c2;
    for (std::int32_t o = outer1; o <= outer2 && next < values.size(); ++o) {
        for (std::int32_t i = inner1; i <= inner2 && next < values.size(); ++i) {
            const platform::CellValue value = platform::CellValue::ofText(std::move(values[next++]));
            downFirst ? write(o, i, value) : write(i, o, value);
        }
    }
    flush();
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
    const Rectangle cells =
        rectangle(x ? m_entry.strParaX_from : m_entry.strParaY_from, x ? m_entry.strParaX_to : m_entry.strParaY_to,
                  x ? "first X label cell" : "first Y label cell");
    Axis axis;
    axis.used = true;
    if (name.contains(QLatin1String("-Parameter"))) {
        const auto index = axisParameterIndex(name);
        if (!index)
            throw EntryFault(QStringLiteral("The axis \"%1\" names no parameter.").arg(name));
        axis.parameter = *index;
    }

    const platform::Sheet& sheet = m_workbook.sheet(m_sheet);
    const bool date1904 = m_workbook.date1904();
    for (std::int32_t c = cells.c1; c <= cells.c2 && !cells.isEmpty(); ++c) {
        for (std::int32_t r = cells.r1; r <= cells.r2; ++r) {
            const platform::Cell cell = sheet.cell(r, c - columnCodeOffset);
            QString text;
            try {
                text = library::normaliseLabelValue(cell, date1904);
            } catch (const library::NormalisationError& error) {
                throw EntryFault(QStringLiteral("The label in %1 cannot be read: %2")
                                     .arg(QString::fromStdString(platform::cellReference(r, c - columnCodeOffset)),
                                          QString::fromUtf8(error.what())));
            }
            const int index = static_cast<int>(axis.labels.size());
            axis.labels.push_back({c, r, axis.parameter >= 0});
            // Empty values are never stored, so an empty label finds nothing on either kind of axis.
            if (!text.isEmpty())
                axis.byKey[matchKey(utf8(text))].push_back(index);
        }
    }

    if (axis.parameter < 0 && !axis.labels.empty()) {
        // A data-name axis: the imports in which the axis's data name holds each label.
        platform::Statement rows = m_datafile.prepare("SELECT [RegID], [Data] FROM [Data] WHERE [DataName]=?");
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

// One area of an axis table: every crossing cell of its labels gets the values of the data name
// that carry the cell's labels and meet the entry's conditions, read in one pass and tallied per cell.
void EntryFill::fillTable(bool useX, bool useY)
{
    prepareConditions();
    const Axis xAxis = useX ? readAxis(Side::X) : Axis{};
    const Axis yAxis = useY ? readAxis(Side::Y) : Axis{};
    library::CellAddress target{0, 0};
    if (!useX || !useY) {
        target = parseAddress(m_entry.strTargetArea_from, "first target cell");
        if (target.column == 0)
            throw EntryFault(QStringLiteral("The first target cell \"-\" is not a cell reference."));
    }
    const std::size_t nx = useX ? xAxis.labels.size() : 1;
    const std::size_t ny = useY ? yAxis.labels.size() : 1;
    if (nx == 0 || ny == 0)
        return;
    if (static_cast<std::int64_t>(nx) * static_cast<std::int64_t>(ny) > largestRectangle)
        throw EntryFault(
            QStringLiteral("The table has %1 x %2 crossing cells, too many for one area.").arg(nx).arg(ny));

    const Function function = functionOf(m_entry.strDataFunction);
    std::vector<Tally> tallies(nx * ny);
    std::vector<std::string> firsts(function == Function::Plain ? nx * ny : 0);
    m_pending.reserve(nx * ny);
    static const std::vector<int> only = {0};
    std::vector<int> parameters;
    for (const Axis* axis : {&xAxis, &yAxis}) {
        if (axis->used && axis->parameter >= 0)
            parameters.push_back(axis->parameter);
    }
    // The labels of a value on one axis; values come grouped, so the last answer is kept.
    struct Lookup {
        const Axis& axis;
        bool used;
        std::string lastText;
        std::int64_t lastImport = -1;
        const std::vector<int>* last = nullptr;
        std::unordered_map<std::string, const std::vector<int>*> seen; // a stored text -> its labels
        const std::vector<int>& of(const ValueRow& row)
        {
            if (!used)
                return only;
            if (axis.parameter >= 0) {
                const std::string& text = row.parameters[static_cast<std::size_t>(axis.parameter)];
                if (!last || text != lastText) {
                    lastText = text;
                    const auto known = seen.find(text);
                    last = known != seen.end() ? known->second
                                               : seen.emplace(text, &axis.labelsOf(0, matchKey(text))).first->second;
                }
            } else if (!last || row.regId != lastImport) {
                lastImport = row.regId;
                last = &axis.labelsOf(row.regId, {});
            }
            return *last;
        }
    };
    Lookup xLookup{xAxis, useX, {}, -1, nullptr, {}};
    Lookup yLookup{yAxis, useY, {}, -1, nullptr, {}};
    readValueRows(function == Function::Plain ? RowOrder::NewestFirst : RowOrder::None, std::move(parameters),
                  [&](const ValueRow& row, bool qualifying) {
                      const std::vector<int>& ys = yLookup.of(row);
                      for (const int xi : xLookup.of(row)) {
                          for (const int yi : ys) {
                              const std::size_t cell = static_cast<std::size_t>(xi) * ny + static_cast<std::size_t>(yi);
                              if (tallies[cell].add(row.data, qualifying, function) && function == Function::Plain)
                                  firsts[cell] = row.data; // the newest qualifying value
                          }
                      }
                  });

    // Crossing cells in the walk order: X label by X label, within each the Y labels; a later label
    // in the same cell overwrites an earlier one.
    bool textValue = false;
    for (std::size_t xi = 0; xi < nx; ++xi) {
        if (useX && !xAxis.labels[xi].hasData)
            continue;
        for (std::size_t yi = 0; yi < ny; ++yi) {
            if (useY && !yAxis.labels[yi].hasData)
                continue;
            const std::int32_t column = useX ? xAxis.labels[xi].column : target.column;
            const std::int32_t row = useY ? yAxis.labels[yi].row : target.row;
            const Tally& tally = tallies[xi * ny + yi];
            if (function == Function::Plain) {
                write(column, row, platform::CellValue::ofText(std::move(firsts[xi * ny + yi])));
                continue;
            }
            platform::CellValue value;
            switch (summary(function, tally, value)) {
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
    flush();
    if (textValue)
        m_messages.show(tableFunctionMessage() + QStringLiteral(" (") + entryName() + QStringLiteral(")"));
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
    const QString& name = x ? m_entry.strParaX_Name : m_entry.strParaY_Name;
    const QString& sort = x ? m_entry.strParaX_Sort : m_entry.strParaY_Sort;
    const QString& period = x ? m_entry.strParaX_Period : m_entry.strParaY_Period;
    const Rectangle cells =
        rectangle(x ? m_entry.strParaX_from : m_entry.strParaY_from, x ? m_entry.strParaX_to : m_entry.strParaY_to,
                  x ? "first X label cell" : "first Y label cell");

    std::string column = "[Data]";
    std::vector<std::string> values;
    std::string sql;
    if (name.contains(QLatin1String("-Parameter"))) {
        const auto index = axisParameterIndex(name);
        if (!index)
            throw EntryFault(QStringLiteral("The axis \"%1\" names no parameter.").arg(name));
        column = std::string("[") + parameterColumns[static_cast<std::size_t>(*index)] + "]";
        sql = "SELECT DISTINCT " + column + " FROM [Data] WHERE [DataName]=?";
        values.push_back(utf8(m_entry.strDataName));
        if (period != QLatin1String("NA")) {
            if (const auto range = periodRange(period, m_today, PeriodOn::ParameterColumn)) {
                sql += " AND " + column + ">=? AND " + column + "<=?";
                values.push_back(utf8(range->first));
                values.push_back(utf8(range->last));
            }
        }
    } else {
        sql = "SELECT DISTINCT [Data] FROM [Data] WHERE [DataName]=?";
        values.push_back(utf8(name));
        // An axis left without a period takes every value, as "NA" does.
        if (period != QLatin1String("NA") && !period.isEmpty()) {
            const auto range = periodRange(period, m_today, PeriodOn::DataName);
            if (!range) {
                m_messages.show(x ? QStringLiteral("An error occured while filling X parameter (date) for a table. "
                                                   "Please check if you properly specify period for Parameter X.")
                                  : QStringLiteral("An error occured while filling Y parameter (date) for a table. "
                                                   "Please check if you properly specify period for Parameter Y."));
                return;
            }
            sql += " AND [Data]>=? AND [Data]<=?";
            values.push_back(utf8(range->first));
            values.push_back(utf8(range->last));
        }
    }
    const bool descending = sort == QLatin1String("DESC");
    if (sort != QLatin1String("None"))
        sql += " ORDER BY " + column + (descending ? " DESC" : " ASC");

    platform::Statement rows = m_datafile.prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        rows.bind(static_cast<int>(i) + 1, values[i]);
    std::vector<std::string> labels;
    while (rows.step())
        labels.push_back(rows.text(0));

    // Numbers sort as numbers when every label is one; the labels keep their stored text, so that
    // the table fill finds them again.
    if (sort != QLatin1String("None")) {
        std::vector<std::pair<double, std::size_t>> numbers;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const auto number = valueNumber(labels[i]);
            if (!number)
                break;
            numbers.push_back({*number, i});
        }
        if (numbers.size() == labels.size()) {
            std::stable_sort(numbers.begin(), numbers.end(), [descending](const auto& a, const auto& b) {
                return descending ? a.first > b.first : a.first < b.first;
            });
            std::vector<std::string> sorted;
            sorted.reserve(labels.size());
            for (const auto& [number, index] : numbers)
                sorted.push_back(std::move(labels[index]));
            labels = std::move(sorted);
        }
    }

    std::size_t next = 0;
    for (std::int32_t c = cells.c1; c <= cells.c2 && !cells.isEmpty() && next < labels.size(); ++c) {
        for (std::int32_t r = cells.r1; r <= cells.r2 && next < labels.size(); ++r)
            write(c, r, labelValue(std::move(labels[next++])));
    }
    flush();
}

} // namespace reporter
