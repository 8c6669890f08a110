#include "platform/workbook/XmlStream.h"

#include "platform/workbook/Workbook.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

std::string_view withoutPrefix(std::string_view name)
{
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> XmlAttributes::find(std::string_view name) const
{
    for (const XmlAttribute& attribute : *this) {
        if (withoutPrefix(attribute.name) == name)
            return attribute.value;
    }
    return std::nullopt;
}

namespace {

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

struct Context {
    XML_Parser parser;
    XmlStreamHandler& handler;
    std::exception_ptr failure;
    std::vector<XmlAttribute> attributes;
    std::size_t sinceEvent = 0; // bytes fed since the parser last gave an event
};

// Exceptions must not cross expat's C frames: the first one stops the parser and is rethrown after.
template <typename Action> void guarded(Context& context, Action&& action)
{
    context.sinceEvent = 0;
    if (context.failure)
        return;
    try {
        action();
    } catch (...) {
        context.failure = std::current_exception();
        XML_StopParser(context.parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& context = *static_cast<Context*>(data);
    guarded(context, [&] {
        context.attributes.clear();
        for (const XML_Char** item = attributes; *item; item += 2)
            context.attributes.push_back({item[0], item[1]});
        context.handler.startElement(withoutPrefix(name),
                                     XmlAttributes(context.attributes.data(), context.attributes.size()));
    });
}

void XMLCALL onEnd(void* data, const XML_Char* name)
{
    auto& context = *static_cast<Context*>(data);
    guarded(context, [&] { context.handler.endElement(withoutPrefix(name)); });
}

void XMLCALL onText(void* data, const XML_Char* text, int length)
{
    auto& context = *static_cast<Context*>(data);
    context.sinceEvent = 0;
    if (context.handler.wantsText())
        guarded(context, [&] { context.handler.text(std::string_view(text, static_cast<std::size_t>(length))); });
}

// One expat pass, fed piece by piece.
class ExpatStream {
public:
    ExpatStream(XmlStreamHandler& handler, const std::string& where)
        : m_parser(XML_ParserCreate(nullptr)), m_context{m_parser.get(), handler, nullptr, {}}, m_where(where)
    {
        if (!m_parser)
            throw WorkbookError(where + ": out of memory for the XML parser");
        XML_SetUserData(m_parser.get(), &m_context);
        XML_SetElementHandler(m_parser.get(), onStart, onEnd);
        XML_SetCharacterDataHandler(m_parser.get(), onText);
    }

    // `markupLimit`: the most bytes that may wait in the parser for their event; 0 for no limit.
    void feed(std::string_view xml, bool last, std::size_t markupLimit = 0)
    {
        // XML_Parse takes an int length: very large pieces go in parts.
        constexpr std::size_t partSize = std::numeric_limits<int>::max() / 2;
        std::size_t offset = 0;
        do {
            const std::size_t length = std::min(partSize, xml.size() - offset);
            const bool final = last && offset + length == xml.size();
            m_context.sinceEvent += length;
            const XML_Status status =
                XML_Parse(m_parser.get(), xml.data() + offset, static_cast<int>(length), final ? XML_TRUE : XML_FALSE);
            if (m_context.failure)
                std::rethrow_exception(m_context.failure);
            if (status != XML_STATUS_OK)
                throw WorkbookError(m_where + " is not well-formed XML (line " +
                                    std::to_string(XML_GetCurrentLineNumber(m_parser.get())) +
                                    "): " + XML_ErrorString(XML_GetErrorCode(m_parser.get())));
            if (markupLimit != 0 && m_context.sinceEvent > markupLimit)
                throw WorkbookError(m_where + " holds a tag or other markup of more than " +
                                    std::to_string(markupLimit) + " bytes, far more than a workbook holds");
            offset += length;
        } while (offset < xml.size());
    }

private:
    std::unique_ptr<XML_ParserStruct, ParserFree> m_parser;
    Context m_context;
    const std::string& m_where;
};

void parseWithExpat(std::string_view xml, XmlStreamHandler& handler, const std::string& where)
{
    ExpatStream(handler, where).feed(xml, true);
}

} // namespace

void parseXmlStream(std::string_view xml, XmlStreamHandler& handler, const std::string& where, XmlEngine engine)
{
    if (engine == XmlEngine::Automatic && scanXml(xml, handler, where))
        return;
    parseWithExpat(xml, handler, where);
}

void parseXmlPieces(const XmlPieces& pieces, XmlStreamHandler& handler, const std::string& where,
                    std::size_t wholeLimit, std::size_t markupLimit)
{
    std::string whole;
    whole.reserve(std::min(pieces.sizeHint, wholeLimit));
    std::unique_ptr<ExpatStream> stream;
    pieces.read([&](std::string_view piece) {
        if (!stream) {
            if (piece.size() <= wholeLimit - whole.size()) {
                whole.append(piece);
                return;
            }
            stream = std::make_unique<ExpatStream>(handler, where);
            stream->feed(whole, false, markupLimit);
            std::string().swap(whole);
        }
        stream->feed(piece, false, markupLimit);
    });
    if (stream)
        stream->feed({}, true, markupLimit);
    else
        parseXmlStream(whole, handler, where);
}

} // namespace platform
