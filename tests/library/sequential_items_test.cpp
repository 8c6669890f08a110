/*
 * The tests run literal texts through a reader that splits at commas and line ends, and compare
 * every item it hands out with a fixed list. Two routes are covered: repeated reading until the
 * text is used up, and a static split of a single line. They disagree on empty text, so each has
 * its own table. A last test covers how raw bytes become text before the splitting.
 */
#include "library/SequentialItems.h"

#include "library_test_support.h"

namespace {

// Asks atEnd before each read, so a text without items gives an empty list instead of one empty
// item.
QStringList allItems(const QString& text)
{
    library::SequentialItems items(text);
    QStringList read;
    while (!items.atEnd())
        read << items.next();
    return read;
}

} // namespace

TEST(SequentialItems, SplitsAtCommasAndLineEnds)
{
    const struct {
        const char* name;
        QString text;
        // A line end closes an item and opens none: "Mon\r\n" gives one item, and only a second
        // "\r\n" adds an empty one.
        QStringList expected;
    } cases[] = {
        {"one item per line, CR LF", "Every week\r\n03:00\r\nMon\r\n", {"Every week", "03:00", "Mon"}},
        {"an empty line is an empty item", "Every week\r\n03:00\r\nMon\r\n\r\n", {"Every week", "03:00", "Mon", ""}},
        {"LF and lone CR end lines too", "a\nb\rc", {"a", "b", "c"}},
        {"commas and line ends mix", "a,b\r\nc", {"a", "b", "c"}},
        {"leading blanks skipped, trailing kept", "  a ,\tb", {"a ", "b"}},
        {"a quoted item holds commas", "\"mail.example.org, backup\",x\r\n", {"mail.example.org, backup", "x"}},
        {"text after a closing quote is dropped", "\"a\"b,c", {"a", "c"}},
        {"an unclosed quote runs to the end", "\"a,b", {"a,b"}},
        {"a comma before a line end leaves an empty item", "a,\r\nb", {"a", "", "b"}},
        {"empty text has no item", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allItems(c.text), c.expected) << c.name;
}

TEST(SequentialItems, ItemsOfOneLine)
{
    // Here a last comma does open an item, so "12," ends in an empty one.
    const struct {
        const char* name;
        QString line;
        QStringList expected;
    } cases[] = {
        {"six fields, last empty",
         "Sales.xlsx,Every week,Mon,08:30,12,",
         {"Sales.xlsx", "Every week", "Mon", "08:30", "12", ""}},
        {"empty fields inside", "a,,b", {"a", "", "b"}},
        {"an empty line is one empty item", "", {""}},
        {"the line ends at its line end", "a,b\r\nc,d", {"a", "b"}},
        {"a quoted comma stays in its item", "\"a,b\",c,", {"a,b", "c", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::SequentialItems::itemsOfLine(c.line), c.expected) << c.name;
}

TEST(SequentialItems, OlderFilesInLatin1AreRead)
{
    // "Müller" in Latin-1 is not valid UTF-8.
    library::SequentialItems items = library::SequentialItems::fromBytes(QByteArray("M\xfcller,x"));
    EXPECT_EQ(items.next(), QString::fromUtf8("M\xc3\xbcller"));
    // A name that is valid UTF-8 must not be read as Latin-1, which would turn its one umlaut into
    // two characters.
    EXPECT_EQ(library::SequentialItems::fromBytes(QByteArray("M\xc3\xbcller")).next(),
              QString::fromUtf8("M\xc3\xbcller"));
}
