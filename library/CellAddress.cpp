#include "library/CellAddress.h"

#include <stdexcept>
#include <string>

namespace library {

namespace {

constexpr std::int32_t firstColumnCode = 'A';
constexpr std::int32_t lastColumnCode = ('Z' - 64) * 26 + 'Z'; // ZZ
constexpr std::int32_t lastRow = 32767;
constexpr std::int64_t lastSheetColumn = 16384; // XFD
constexpr std::int64_t lastSheetRow = 1048576;

bool isLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<CellAddress> parseCellAddress(QStringView reference)
{
    const QString upper = reference.toString().toUpper();
    if (upper.size() < 2 || !isLetter(upper[0]))
        return std::nullopt;

    CellAddress address;
    qsizetype rowStart = 1;
    if (isLetter(upper[1])) {
        address.column = (upper[0].unicode() - 64) * 26 + upper[1].unicode();
        rowStart = 2;
    } else {
        address.column = upper[0].unicode();
    }

    // Blanks around the row number are forgiven, as the old number conversion did: a reference typed
    // as "B3 " in the wizard must not fail every import of the form.
    const QStringView rowText = QStringView(upper).mid(rowStart).trimmed();
    if (rowText.isEmpty() || rowText.size() > 10)
        return std::nullopt;
    std::int64_t row = 0;
    for (const QChar c : rowText) {
        if (!isDigit(c))
            return std::nullopt;
        row = row * 10 + (c.unicode() - '0');
    }
    if (row < 1 || row > lastRow)
        return std::nullopt;
    address.row = static_cast<std::int32_t>(row);
    return address;
}

std::optional<CellAddress> parseReportCellAddress(QStringView reference)
{
    if (reference == QLatin1String("-"))
        return CellAddress{0, 0};

    // A report form is a whole sheet: one to three letters up to XFD and rows up to 1048576.
    const QString upper = reference.toString().trimmed().toUpper();
    qsizetype letters = 0;
    while (letters < upper.size() && isLetter(upper[letters]))
        ++letters;
    if (letters < 1 || letters > 3 || letters == upper.size() || upper.size() - letters > 7)
        return std::nullopt;
    std::int64_t column = 0;
    for (qsizetype i = 0; i < letters; ++i)
        column = column * 26 + (upper[i].unicode() - 'A' + 1);
    std::int64_t row = 0;
    for (const QChar c : QStringView(upper).mid(letters)) {
        if (!isDigit(c))
            return std::nullopt;
        row = row * 10 + (c.unicode() - '0');
    }
    if (column > lastSheetColumn || row < 1 || row > lastSheetRow)
        return std::nullopt;
    return CellAddress{static_cast<std::int32_t>(column + 64), static_cast<std::int32_t>(row)};
}

QString columnLetters(std::int32_t columnCode)
{
    if (columnCode < firstColumnCode || columnCode > lastColumnCode)
        throw std::out_of_range("The column code " + std::to_string(columnCode) + " names no column from A to ZZ.");
    QString letters;
    if (columnCode >= 91)
        letters += QChar((columnCode - 65) / 26 + 64);
    letters += QChar((columnCode - 65) % 26 + 65);
    return letters;
}

QString cellAddressText(std::int32_t columnCode, std::int32_t row)
{
    return columnLetters(columnCode) + QString::number(row);
}

} // namespace library
