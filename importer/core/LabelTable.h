#pragma once
// The labels of one parameter block of a data area, indexed by row number and column code.
// The table's bounds run from row 0 to the row of the block's last cell and from column code 0 to
// the code of its last cell; only the cells of the block are stored, so a block far down a sheet
// costs no more than a block at its top.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <unordered_map>

namespace encoder {

class LabelTable {
public:
    // The bounds are those of the block's last cell, which may lie above or left of its first.
    LabelTable(std::int32_t lastRow, std::int32_t lastColumnCode);

    // Keeps the label in UTF-8, as it is stored with each data cell of its row or column.
    void set(std::int32_t row, std::int32_t columnCode, const QString& label);

    // Whether the position lies inside the bounds: a label position outside them fails the import.
    bool contains(std::int32_t row, std::int32_t columnCode) const;
    // The label read at the position; nullptr for a position inside the bounds that was not read.
    const QByteArray* find(std::int32_t row, std::int32_t columnCode) const;

    std::int32_t lastRow() const { return m_lastRow; }
    std::int32_t lastColumnCode() const { return m_lastColumnCode; }

private:
    static std::uint64_t key(std::int32_t row, std::int32_t columnCode);

    std::int32_t m_lastRow;
    std::int32_t m_lastColumnCode;
    // Nodes keep their address, so a label found here can be referred to until the table goes.
    std::unordered_map<std::uint64_t, QByteArray> m_labels;
};

} // namespace encoder
