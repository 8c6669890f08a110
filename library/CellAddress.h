#pragma once
// Cell references in A1 style, as typed into a data-area or report definition: one or two column
// letters and a row number, without "$" signs or a sheet name. A column is carried as its code, the
// column number plus 64 (A is 65, Z is 90, AA is 91, ZZ is 766). Rows run from 1 to 32767: the row
// was a 16-bit signed number, so rows above it cannot be used.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace library {

// A column code is the column number plus this.
inline constexpr std::int32_t columnCodeOffset = 64;
// The last row that a data area or a label block of the import can use.
inline constexpr std::int32_t lastImportRow = 32767;

struct CellAddress {
    std::int32_t column = 0; // column code
    std::int32_t row = 0;
    friend bool operator==(const CellAddress&, const CellAddress&) = default;
};

// The import's parser: upper-cases the reference; one or two letters, then the row as digits only
// (1 to 32767), blanks around it allowed. Anything else ("A", "AAA1", "$B$3", "Sheet1!B3", "A0",
// "A32768", "") gives nothing.
std::optional<CellAddress> parseCellAddress(QStringView reference);

// Whether a typed reference names a row past lastImportRow: the digits that end it, after a letter
// or a "$", make a larger number ("K100001", "$K$100001", "B2:K100001"). The import's parser refuses
// such a reference, so every import of a data area that holds it would fail.
bool pastLastImportRow(QStringView reference);

// The report engine's parser: one to three letters and a row over the whole sheet (A1 to XFD1048576,
// the column code still the column number plus 64), blanks around it allowed; "-" (the mark of a
// single target cell) gives column 0 and row 0. Anything else gives nothing.
std::optional<CellAddress> parseReportCellAddress(QStringView reference);

// The letters of a column code: 65 gives "A", 90 "Z", 91 "AA", 766 "ZZ". Throws std::out_of_range
// for a code outside 65 to 766.
QString columnLetters(std::int32_t columnCode);

// The A1 reference of a cell: its column letters and its row in decimal ("AA10").
QString cellAddressText(std::int32_t columnCode, std::int32_t row);

} // namespace library
