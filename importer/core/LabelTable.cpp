#include "importer/core/LabelTable.h"

namespace encoder {

LabelTable::LabelTable(std::int32_t lastRow, std::int32_t lastColumnCode)
    : m_lastRow(lastRow), m_lastColumnCode(lastColumnCode)
{
}

std::uint64_t LabelTable::key(std::int32_t row, std::int32_t columnCode)
{
    return (std::uint64_t{static_cast<std::uint32_t>(row)} << 32) | static_cast<std::uint32_t>(columnCode);
}

void LabelTable::set(std::int32_t row, std::int32_t columnCode, const QString& label)
{
    m_labels.insert_or_assign(key(row, columnCode), label.toUtf8());
}

bool LabelTable::contains(std::int32_t row, std::int32_t columnCode) const
{
    return row >= 0 && row <= m_lastRow && columnCode >= 0 && columnCode <= m_lastColumnCode;
}

const QByteArray* LabelTable::find(std::int32_t row, std::int32_t columnCode) const
{
    const auto found = m_labels.find(key(row, columnCode));
    return found == m_labels.end() ? nullptr : &found->second;
}

} // namespace encoder
