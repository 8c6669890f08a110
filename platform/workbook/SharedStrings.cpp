#include "platform/workbook/SharedStrings.h"

#include "platform/workbook/XmlStream.h"
#include "platform/workbook/XmlText.h"

namespace platform {

namespace {

// sst > si > t, or sst > si > r > t; the t of si > rPh is a reading aid, not the text.
class SharedStringsHandler : public XmlStreamHandler {
public:
    explicit SharedStringsHandler(StringPool& strings) : m_strings(strings) {}

    void startElement(std::string_view name, const XmlAttributes&) override
    {
        ++m_depth;
        if (m_depth == 2 && name == "si") {
            m_item.clear();
            m_inItem = true;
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
            m_strings.add(decodeXmlEscapes(m_item));
        }
        --m_depth;
    }

    void text(std::string_view piece) override { m_item.append(piece); }
    bool wantsText() const override { return m_inText; }

private:
    StringPool& m_strings;
    std::string m_item;
    int m_depth = 0;
    bool m_inItem = false;
    bool m_inRun = false;
    bool m_inText = false;
};

} // namespace

SharedStrings SharedStrings::parse(std::string_view xml, const std::string& where)
{
    SharedStrings result;
    SharedStringsHandler handler(result.m_strings);
    parseXmlStream(xml, handler, where);
    return result;
}

} // namespace platform
