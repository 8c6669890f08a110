#pragma once
// The items of a sequential text file, as the older programs wrote and read them: an item ends at a
// comma or at the end of a line (CR LF, LF or CR); blanks in front of an item are skipped; an item
// in double quotes may hold commas and ends at its closing quote (what follows it up to the next
// comma or line end is dropped); an empty line is one empty item.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace library {

class SequentialItems {
public:
    explicit SequentialItems(QString text);
    // Text that is not valid UTF-8 is taken as Latin-1, the code page the older files were written in.
    static SequentialItems fromBytes(const QByteArray& bytes);

    bool atEnd() const { return m_position >= m_text.size(); }
    // The next item; "" at the end of the text.
    QString next();

    // Every item of one line (a line end in `line` ends the list): "a,,b" gives "a", "", "b".
    static QStringList itemsOfLine(const QString& line);

private:
    QString m_text;
    qsizetype m_position = 0;
    bool m_endedAtComma = false; // the last item ended at a comma
};

// `bytes` as UTF-8, or as Latin-1 when they are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

} // namespace library
