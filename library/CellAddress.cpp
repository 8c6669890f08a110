#include "library/CellAddress.h"

#include "platform/workbook/CellReference.h"

#include <stdexcept>
#include <string>

namespace library {

namespace {

constexpr std::int32_t firstColumnCode = 'A';
constexpr std::int32_t lastColumnCode = ('Z' - columnCodeOffset) * 26 + 'Z'; // ZZ

bool isLetter(QChar c)
{
    return c.unicode() < 0x80 && platform::isColumnLetter(static_cast<char>(c.unicode()));
}

// A typed reference names a cell without "$" signs; the rest is the workbook layer's A1 grammar.
std::optional<platform::CellPosition> cellOnSheet(QStringView letters, QStringView row)
{
    std::string text;
    for (const QStringView part : {letters, row}) {
        for (const QChar c : part) {
            if (c.unicode() >= 0x80 || c == u'$')
                return std::nullopt;
            text += static_cast<char>(c.unicode());
        }
    }
    return platform::parseCellReference(text);
}

CellAddress withColumnCode(platform::CellPosition cell)
{
    return CellAddress{cell.column + columnCodeOffset, cell.row};
}

} // namespace

std::optional<CellAddress> parseCellAddress(QStringView reference)
{
    qsizetype letters = 0;
    while (letters < reference.size() && isLetter(reference[letters]))
        ++letters;
    if (letters < 1 || letters > 2)
        return std::nullopt;
    // Blanks around the row number are forgiven, as the old number conversion did: a reference typed
    // as "B3 " in the wizard must not fail every import of the form.
    const auto cell = cellOnSheet(reference.first(letters), reference.sliced(letters).trimmed());
    if (!cell || cell->row > lastImportRow)
        return std::nullopt;
    return withColumnCode(*cell);
}

bool pastLastImportRow(QStringView reference)
{
    const QStringView text = reference.trimmed();
    qsizetype digits = text.size();
    while (digits > 0 && text[digits - 1].isDigit() && text[digits - 1].unicode() < 0x80)
        --digits;
    QStringView row = text.sliced(digits);
    qsizetype before = digits;
    while (before > 0 && text[before - 1].isSpace()) // blanks before the row are forgiven, as the parser forgives them
        --before;
    if (row.isEmpty() || before == 0 || !(isLetter(text[before - 1]) || text[before - 1] == u'$'))
        return false;
    while (row.size() > 1 && row.front() == u'0')
        row = row.sliced(1);
    // Compared as digits, so that no row is too long to read.
    const QString last = QString::number(lastImportRow);
    return row.size() > last.size() || (row.size() == last.size() && row.compare(last) > 0);
}

std::optional<CellAddress> parseReportCellAddress(QStringView reference)
{
    if (reference == QLatin1String("-"))
        return CellAddress{0, 0};
    // A report form is a whole sheet: one to three letters up to XFD and rows up to 1048576.
    const auto cell = cellOnSheet(reference.trimmed(), {});
    if (!cell)
        return std::nullopt;
    return withColumnCode(*cell);
}

QString columnLetters(std::int32_t columnCode)
{
    if (columnCode < firstColumnCode || columnCode > lastColumnCode)
        throw std::out_of_range("The column code " + std::to_string(columnCode) + " names no column from A to ZZ.");
    return QString::fromStdString(platform::columnName(columnCode - columnCodeOffset));
}

QString cellAddressText(std::int32_t columnCode, std::int32_t row)
{
    return columnLetters(columnCode) + QString::number(row);
}

} // namespace library
