/*
 * Presents a worksheet to Qt's views without copying its cells. The constructor fixes the grid's
 * size from the sheet's last row and column; after that, data() fetches a cell on each request and
 * turns it into an alignment or, through displayText and plainNumber, into text. Rows and columns
 * count from 0 in the model but from 1 in the sheet, so each lookup adds 1.
 */
#include "platform/ui/SheetTableModel.h"

#include "platform/workbook/CellReference.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The grid shows the used range with room around it, and never less than a screenful.
constexpr std::int32_t extraRows = 20;
constexpr std::int32_t extraColumns = 5;
constexpr std::int32_t minimumRows = 100;
constexpr std::int32_t minimumColumns = 26;

// The maximum is applied last, so the spare room never runs past the sheet's limit. For rows, 50
// used give max(70, 100) = 100, and 200 used give 220.
std::int32_t gridSize(std::int32_t used, std::int32_t extra, std::int32_t minimum, std::int32_t maximum)
{
    return std::min(std::max(used + extra, minimum), maximum);
}

// At most 15 significant digits, "." as the decimal point, no exponent from 1e-5 up to 1e15: a
// number reads as the spreadsheet's General format shows it in a wide column.
QString plainNumber(double value)
{
    // Negative zero compares equal to 0 as well, so it reads "0" and not "-0".
    if (value == 0)
        return QStringLiteral("0");
    // An infinity or NaN has no digit count: its logarithm could not be converted to int below.
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-5 || magnitude >= 1e15)
        return QString::number(value, 'g', 15);
    // Decimals fill up what the integer digits leave of 15. 1234.5 has 4, so it gets 11 decimals
    // and is trimmed to "1234.5"; 0.00123 counts as -2, so it gets 17 decimals, the first two of
    // them zeros.
    const int integerDigits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    QString text = QString::number(value, 'f', std::max(0, 15 - integerDigits));
    // Only zeros after a decimal point may go: 200000000000000 is written without one, and
    // trimming it would leave "2".
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

} // namespace

// A null sheet counts as 0 used rows and columns and so gets the minimum grid, 100 by 26.
SheetTableModel::SheetTableModel(std::shared_ptr<Workbook> workbook, const Sheet* sheet, QObject* parent)
    : QAbstractTableModel(parent), m_workbook(std::move(workbook)), m_sheet(sheet),
      m_rows(gridSize(sheet ? sheet->lastRow() : 0, extraRows, minimumRows, maxRow)),
      m_columns(gridSize(sheet ? sheet->lastColumn() : 0, extraColumns, minimumColumns, maxColumn))
{
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_sheet || !index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const Cell cell = m_sheet->cell(index.row() + 1, index.column() + 1);
    if (cell.isEmpty())
        return {};
    if (role == Qt::TextAlignmentRole) {
        // As in the spreadsheet: numbers to the right, logical values and errors centred.
        switch (cell.kind) {
        case CellKind::Number:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        case CellKind::Boolean:
        case CellKind::Error:
            return static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return displayText(cell);
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return columnLetters(section + 1);
    return QString::number(section + 1);
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const
{
    // Without Qt::ItemIsEditable, views offer no editor for a cell.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString SheetTableModel::displayText(const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return plainNumber(cell.number);
    case CellKind::Text:
    case CellKind::Error:
        return QString::fromStdString(cell.text);
    case CellKind::Boolean:
        // A logical value is held in the cell's number, where anything but 0 is true.
        return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

QString SheetTableModel::columnLetters(std::int32_t column)
{
    return QString::fromStdString(columnName(column));
}

} // namespace platform
