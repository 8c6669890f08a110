#include "platform/workbook/XmlStream.h"

#include "platform/workbook/Workbook.h"

#include <expat.h>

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
};

// Exceptions must not cross expat's C frames: the first one stops the parser and is rethrown after.
template <typename Action> void guarded(Context& context, Action&& action)
{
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
    if (context.handler.wantsText())
        guarded(context, [&] { context.handler.text(std::string_view(text, static_cast<std::size_t>(length))); });
}

void parseWithExpat(std::string_view xml, XmlStreamHandler& handler, const std::string& where)
{
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        throw WorkbookError(where + ": out of memory for the XML parser");
    Context context{parser.get(), handler, nullptr, {}};
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);

    // XML_Parse takes an int length: feed very large parts in pieces.
    constexpr std::size_t pieceSize = std::numeric_limits<int>::max() / 2;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(pieceSize, xml.size() - offset);
        const bool last = offset + length == xml.size();
        const XML_Status status =
            XML_Parse(parser.get(), xml.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        if (context.failure)
            std::rethrow_exception(context.failure);
        if (status != XML_STATUS_OK)
            throw WorkbookError(where + " is not well-formed XML (line " +
                                std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                                "): " + XML_ErrorString(XML_GetErrorCode(parser.get())));
        offset += length;
    } while (offset < xml.size());
}

} // namespace

void parseXmlStream(std::string_view xml, XmlStreamHandler& handler, const std::string& where, XmlEngine engine)
{
    if (engine == XmlEngine::Automatic && scanXml(xml, handler, where))
        return;
    parseWithExpat(xml, handler, where);
}

} // namespace platform
