#pragma once
// The shared strings part (sharedStrings.xml): the texts that cells of type "s" point at by index.
// A rich text is the join of its runs; phonetic guides (rPh) are not part of the text.
#include "platform/workbook/StringPool.h"
#include "platform/workbook/XmlStream.h"

#include <set>
#include <string>
#include <string_view>

namespace platform {

class SharedStrings {
public:
    // Throws WorkbookError naming `where` when the part is not well-formed XML.
    static SharedStrings parse(std::string_view xml, const std::string& where);
    // The same for a part read in pieces as it inflates (see parseXmlPieces).
    static SharedStrings parse(const XmlPieces& xml, const std::string& where);

    std::size_t size() const { return m_strings.size(); }
    std::string_view at(std::size_t index) const { return m_strings.at(index); }
    // True for a text longer than a cell can hold: it is kept empty, and a cell that shows it is
    // refused by name.
    bool tooLong(std::size_t index) const { return m_tooLong.contains(index); }

private:
    StringPool m_strings;
    std::set<std::size_t> m_tooLong;
};

} // namespace platform
