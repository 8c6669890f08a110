#pragma once
// Many short texts in one buffer, addressed by index: the shared strings of a workbook and the
// texts of one sheet, stored once instead of once per cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringPool {
public:
    std::uint32_t add(std::string_view text)
    {
        m_text.append(text);
        m_ends.push_back(m_text.size());
        return static_cast<std::uint32_t>(m_ends.size() - 1);
    }
    std::size_t size() const { return m_ends.size(); }
    std::string_view at(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_text).substr(begin, m_ends[index] - begin);
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
};

} // namespace platform
