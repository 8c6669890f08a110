#pragma once
// The shared strings part (sharedStrings.xml): the texts that cells of type "s" point at by index.
// A rich text is the join of its runs; phonetic guides (rPh) are not part of the text.
#include "platform/workbook/StringPool.h"

#include <string>
#include <string_view>

namespace platform {

class SharedStrings {
public:
    // Throws WorkbookError naming `where` when the part is not well-formed XML.
    static SharedStrings parse(std::string_view xml, const std::string& where);

    std::size_t size() const { return m_strings.size(); }
    std::string_view at(std::size_t index) const { return m_strings.at(index); }

private:
    StringPool m_strings;
};

} // namespace platform
