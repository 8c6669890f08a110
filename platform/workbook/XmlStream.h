#pragma once
// One streaming pass over an XML part, for the parts that can be large: a sheet's data and the
// shared strings. Names come without their namespace prefix.
//
// Two engines give the same events: our own scanner (XmlScanner.cpp), several times faster than a
// general parser on the tag-dense XML of a sheet, and expat, which takes the documents the scanner
// leaves to it (a DOCTYPE, an encoding other than UTF-8).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name without its namespace prefix: "x:row" -> "row".
std::string_view withoutPrefix(std::string_view name);

struct XmlAttribute {
    std::string_view name;  // as written, prefix included
    std::string_view value; // references replaced, blanks normalised
};

// The attributes of one start tag; valid during the startElement call only.
class XmlAttributes {
public:
    XmlAttributes(const XmlAttribute* begin, std::size_t count) : m_begin(begin), m_end(begin + count) {}
    const XmlAttribute* begin() const { return m_begin; }
    const XmlAttribute* end() const { return m_end; }
    // The value of the attribute with this name (prefix ignored).
    std::optional<std::string_view> find(std::string_view name) const;

private:
    const XmlAttribute* m_begin;
    const XmlAttribute* m_end;
};

class XmlStreamHandler {
public:
    virtual ~XmlStreamHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    // Character data, possibly in several pieces; only called while wantsText() is true.
    virtual void text(std::string_view piece) = 0;
    virtual bool wantsText() const = 0;
};

enum class XmlEngine {
    Automatic, // our scanner, expat for what it leaves
    Expat,
};

// Parses `xml` in one pass. A handler may throw; the exception comes out of this call. XML that is
// not well formed throws WorkbookError with `where` (the file and part), the line and the cause.
void parseXmlStream(std::string_view xml, XmlStreamHandler& handler, const std::string& where,
                    XmlEngine engine = XmlEngine::Automatic);

// A part's bytes as they inflate: `read` calls `piece` with each piece, in order. `sizeHint` is
// what the source claims the part inflates to (0: unknown); it only sizes buffers ahead, never
// beyond what a part may take, so a false claim costs nothing.
struct XmlPieces {
    std::function<void(const std::function<void(std::string_view piece)>& piece)> read;
    std::size_t sizeHint = 0;
};

// What parseXmlPieces parses whole; a larger part streams.
constexpr std::size_t wholeXmlPartLimit = std::size_t{16} << 20;
// The most markup that a streamed part may hold between two events (one tag with its attributes,
// a comment): more is refused rather than buffered.
constexpr std::size_t streamedMarkupLimit = std::size_t{16} << 20;

// Parses a part given in pieces: up to wholeXmlPartLimit bytes as parseXmlStream does, a larger part
// through expat piece by piece, so that memory stays bounded whatever the part inflates to.
void parseXmlPieces(const XmlPieces& pieces, XmlStreamHandler& handler, const std::string& where,
                    std::size_t wholeLimit = wholeXmlPartLimit, std::size_t markupLimit = streamedMarkupLimit);

// Our scanner alone: false, with no event given, for a document it leaves to expat.
bool scanXml(std::string_view xml, XmlStreamHandler& handler, const std::string& where);

} // namespace platform
