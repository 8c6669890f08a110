/*
 * Cuts text into items with one position that only moves forward. next() takes an item together
 * with its delimiter and records whether that was a comma. itemsOfLine() runs a reader over a
 * single line and needs that record to tell a finished line from one whose last item is empty.
 */
#include "library/SequentialItems.h"

#include <QStringDecoder>

#include <utility>

namespace library {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Latin-1 has a character for every byte value, so this second reading cannot fail.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

SequentialItems::SequentialItems(QString text) : m_text(std::move(text)) {}

SequentialItems SequentialItems::fromBytes(const QByteArray& bytes)
{
    return SequentialItems(decodeText(bytes));
}

QString SequentialItems::next()
{
    const qsizetype size = m_text.size();
    while (m_position < size && isBlank(m_text[m_position]))
        ++m_position;

    QString item;
    if (m_position < size && m_text[m_position] == u'"') {
        const qsizetype close = m_text.indexOf(u'"', m_position + 1);
        // Without a closing quote the item takes all the remaining text, line ends and commas
        // included.
        const qsizetype end = close < 0 ? size : close;
        item = m_text.mid(m_position + 1, end - m_position - 1);
        // For "a,b"x,c this moves to the x, which the loop then skips up to the comma.
        m_position = close < 0 ? size : close + 1;
        while (m_position < size && m_text[m_position] != u',' && !isLineEnd(m_text[m_position]))
            ++m_position;
    } else {
        const qsizetype start = m_position;
        while (m_position < size && m_text[m_position] != u',' && !isLineEnd(m_text[m_position]))
            ++m_position;
        // Only leading blanks were skipped: a blank before the comma stays in the item.
        item = m_text.mid(start, m_position - start);
    }

    // The delimiter goes with the item: a comma, or one line end (CR LF counts as one).
    m_endedAtComma = m_position < size && m_text[m_position] == u',';
    if (m_position < size) {
        if (m_text[m_position] == u'\r' && m_position + 1 < size && m_text[m_position + 1] == u'\n')
            m_position += 2;
        else
            ++m_position;
    }
    return item;
}

QStringList SequentialItems::itemsOfLine(const QString& line)
{
    qsizetype end = 0;
    while (end < line.size() && !isLineEnd(line[end]))
        ++end;
    SequentialItems reader(line.left(end));
    // Read before the loop, so that an empty line still gives its one empty item.
    QStringList items{reader.next()};
    // A comma at the very end still opens one more, empty, item.
    while (!reader.atEnd() || reader.m_endedAtComma)
        items.append(reader.next());
    return items;
}

} // namespace library
