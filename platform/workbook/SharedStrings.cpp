#include "platform/workbook/SharedStrings.h"

#include "platform/workbook/XmlStream.h"
#include "platform/workbook/XmlText.h"

namespace platform {

namespace {

// sst > si > t, or sst > si > r > t; the t of si > rPh is a reading aid, not the text.
class SharedStringsHandler : public XmlStreamHandler {
public:
    SharedStringsHandler(StringPool& strings, std::set<std::size_t>& tooLong) : m_strings(strings), m_tooLong(tooLong)
    {
    }

    void startElement(std::string_view name, const XmlAttributes&) override
    {
        ++m_depth;
        if (m_depth == 2 && name == "si") {
            m_item.clear();
            m_inItem = true;
            m_itemTooLong = false;
        } else if (m_inItem && name == "t" && (m_depth == 3 || (m_depth == 4 && m_inRun))) {
            m_inText = true;
        } else if (m_inItem && m_depth == 3 && name == "r") {
            m_inRun = true;
        }
    }

    void endElement(std::string_view name) override
    {
        if (m_inText && name == "t") {
            m_inText = false;
        } else if (m_depth == 3 && name == "r") {
            m_inRun = false;
        } else if (m_depth == 2 && name == "si") {
            m_inItem = false;
            std::string text = decodeXmlEscapes(m_item);
            if (m_itemTooLong || utf16Length(text) > maximumCellTextLength) {
                m_tooLong.insert(m_strings.size());
                text.clear();
            }
            m_strings.add(text);
        }
        --m_depth;
    }

    void text(std::string_view piece) override
    {
        // Only so much is kept of a text that no cell can hold.
        if (m_itemTooLong || piece.size() > maximumCellTextLength * maximumEscapedCharacterBytes - m_item.size())
            m_itemTooLong = true;
        else
            m_item.append(piece);
    }
    bool wantsText() const override { return m_inText; }

private:
    StringPool& m_strings;
    std::set<std::size_t>& m_tooLong;
    std::string m_item;
    bool m_itemTooLong = false;
    int m_depth = 0;
    bool m_inItem = false;
    bool m_inRun = false;
    bool m_inText = false;
};

} // namespace

SharedStrings SharedStrings::parse(std::string_view xml, const std::string& where)
{
    SharedStrings result;
    SharedStringsHandler handler(result.m_strings, result.m_tooLong);
    parseXmlStream(xml, handler, where);
    return result;
}

SharedStrings SharedStrings::parse(const XmlPieces& xml, const std::string& where)
{
    SharedStrings result;
    SharedStringsHandler handler(result.m_strings, result.m_tooLong);
    parseXmlPieces(xml, handler, where);
    return result;
}

} // namespace platform
