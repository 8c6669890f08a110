/*
 * Writes condition rows into the two stored strings and reads such a string back into pieces.
 * buildConditionStrings() checks each row with conditionRowProblem(), then uses parameterColumn()
 * to choose the string it goes into. parseConditionString() hands the text to a ConditionReader,
 * which moves one position, m_at, forward through the grammar and throws at the first departure
 * from it. Both directions share the operator list, the parameter tags and the first conjunction,
 * so a change to any of them also affects strings already stored.
 */
#include "reporter/core/ConditionString.h"

namespace reporter {

namespace {

// The blanks belong to the conjunction, since a piece ends right at its closing quote and the next
// begins at its bracket.
constexpr QStringView conjunction = u" AND ";
// A catalogue edited by hand may join conditions by " OR "; it is read, and every condition holds
// all the same: conjunctions play no part in combining them.
constexpr QStringView otherConjunction = u" OR ";
constexpr QStringView likeOperator = u"like";

// Characters that would end a name or a value early when the string is read back.
bool holdsDelimiter(QStringView text)
{
    return text.contains(u'"') || text.contains(u'[') || text.contains(u']');
}

QString quotedValue(const ConditionRow& row)
{
    // The value 05 becomes "%05%" for like, and "05" for the other operators. A "%" or "_" typed
    // by the user is kept as it is and later works as a wildcard.
    if (row.op == likeOperator)
        return QStringLiteral("\"%") + row.value + QStringLiteral("%\"");
    return u'"' + row.value + u'"';
}

// Walks a stored string; every failure names the string and the character where reading stopped.
class ConditionReader {
public:
    ConditionReader(QStringView text, ConditionField field) : m_text(text), m_field(field) {}

    std::vector<ConditionPiece> read()
    {
        std::vector<ConditionPiece> pieces;
        if (m_text.isEmpty())
            return pieces;
        // A conjunction is looked for only after a whole piece, so " AND " inside a quoted value
        // does not split it. One at the end of the string fails, because piece() then expects
        // another bracket.
        for (;;) {
            pieces.push_back(piece());
            if (m_at == m_text.size())
                return pieces;
            const QStringView rest = m_text.sliced(m_at);
            if (rest.startsWith(conjunction))
                m_at += conjunction.size();
            else if (rest.startsWith(otherConjunction))
                m_at += otherConjunction.size();
            else
                fail(QStringLiteral("\" AND \", \" OR \" or the end was expected"));
        }
    }

private:
    ConditionPiece piece()
    {
        ConditionPiece piece;
        expect(u'[');
        piece.name = upTo(u']', QStringLiteral("a name closed by \"]\"")).toString();
        if (piece.name.isEmpty())
            fail(QStringLiteral("the name is empty"));
        // A "]" can't occur here, as upTo() stopped at the first one; only the other two
        // delimiters are left to refuse.
        if (piece.name.contains(u'[') || piece.name.contains(u'"'))
            fail(QStringLiteral("the name holds a bracket or a double quote"));
        checkName(piece.name);
        expect(u']');
        expect(u' ');
        // upTo() moves past the operator, so its start is kept and restored before failing; the
        // message then points at the operator and not at the blank after it.
        const qsizetype opStart = m_at;
        piece.op = upTo(u' ', QStringLiteral("an operator followed by a blank")).toString();
        if (!storedOperators().contains(piece.op)) {
            m_at = opStart;
            fail(QStringLiteral("\"") + piece.op + QStringLiteral("\" is not an operator"));
        }
        expect(u' ');
        expect(u'"');
        piece.value = upTo(u'"', QStringLiteral("a value closed by a double quote")).toString();
        if (piece.value.contains(u'[') || piece.value.contains(u']'))
            fail(QStringLiteral("the value holds a bracket"));
        expect(u'"');
        return piece;
    }

    void checkName(const QString& name)
    {
        // The tags are stored with their dashes, so the bare column is wrapped before the lookup:
        // Parameter_X1 is sought as -Parameter_X1-. The match is on the whole tag, so a column
        // followed by a display name is refused.
        if (m_field == ConditionField::ParameterQuery) {
            if (!parameterTags().contains(u'-' + name + u'-'))
                fail(QStringLiteral("\"") + name + QStringLiteral("\" is not a parameter column"));
        } else if (isParameterItem(name)) {
            fail(QStringLiteral("\"") + name + QStringLiteral("\" is a parameter item, not a data name"));
        }
    }

    void expect(QChar c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            fail(QStringLiteral("\"") + c + QStringLiteral("\" was expected"));
        ++m_at;
    }

    // The text from here to the next `end` (not taken); fails when there is none.
    QStringView upTo(QChar end, const QString& what)
    {
        // The end character is left unread, so the caller has to take it with expect() before
        // going on.
        const qsizetype found = m_text.indexOf(end, m_at);
        if (found < 0)
            fail(what + QStringLiteral(" was expected"));
        const QStringView taken = m_text.sliced(m_at, found - m_at);
        m_at = found;
        return taken;
    }

    [[noreturn]] void fail(const QString& reason) const
    {
        const QString field =
            m_field == ConditionField::Query ? QStringLiteral("Query") : QStringLiteral("ParameterQuery");
        // m_at counts from 0 and the message from 1, so a string that lacks its opening bracket is
        // reported at character 1.
        throw ConditionError(QStringLiteral("The condition ") + field + QStringLiteral(" \"") + m_text.toString() +
                             QStringLiteral("\" cannot be read at character ") + QString::number(m_at + 1) +
                             QStringLiteral(": ") + reason + u'.');
    }

    // A view, not a copy: the caller's text must outlive the reader. The pieces own their strings
    // and may be kept longer.
    QStringView m_text;
    ConditionField m_field;
    qsizetype m_at = 0;
};

} // namespace

// toStdString() encodes as UTF-8, which message() relies on when it decodes what().
ConditionError::ConditionError(const QString& message) : std::runtime_error(message.toStdString()) {}

const QStringList& storedOperators()
{
    static const QStringList operators{QStringLiteral("="),   QStringLiteral(">"),  QStringLiteral("<"),
                                       QStringLiteral(">="),  QStringLiteral("<="), QStringLiteral("<>"),
                                       QStringLiteral("like")};
    return operators;
}

const QStringList& parameterTags()
{
    static const QStringList tags{QStringLiteral("-Parameter_X1-"), QStringLiteral("-Parameter_X2-"),
                                  QStringLiteral("-Parameter_X3-"), QStringLiteral("-Parameter_Y1-"),
                                  QStringLiteral("-Parameter_Y2-"), QStringLiteral("-Parameter_Y3-")};
    return tags;
}

bool isParameterItem(QStringView name)
{
    return name.contains(QLatin1String(parameterMarker));
}

std::optional<QString> parameterColumn(QStringView name)
{
    for (const QString& tag : parameterTags()) {
        // Drops the dash at each end: of the 14 characters of "-Parameter_Y2-" the 12 in the
        // middle remain.
        if (name.startsWith(tag))
            return tag.mid(1, tag.size() - 2);
    }
    return std::nullopt;
}

std::optional<QString> conditionRowProblem(const ConditionRow& row)
{
    // Tested first, so an unused row passes whatever its operator and value hold.
    if (row.name.isEmpty())
        return std::nullopt;
    if (!storedOperators().contains(row.op))
        return QStringLiteral("The condition on \"") + row.name + QStringLiteral("\" needs one of the operators ") +
               storedOperators().join(QStringLiteral(", ")) + QStringLiteral(".");
    if (holdsDelimiter(row.name) || holdsDelimiter(row.value))
        return QStringLiteral("The condition on \"") + row.name +
               QStringLiteral("\" cannot be stored: names and values may not hold a double quote, \"[\" or \"]\".");
    // Without this a name such as "Sales-Parameter" would go into the query string, where
    // checkName() refuses it on reading.
    if (isParameterItem(row.name) && !parameterColumn(row.name))
        return QStringLiteral("The condition name \"") + row.name + QStringLiteral("\" holds \"") +
               QLatin1String(parameterMarker) + QStringLiteral("\" but is no parameter of the data name.");
    return std::nullopt;
}

ConditionStrings buildConditionStrings(const std::vector<ConditionRow>& rows)
{
    ConditionStrings strings;
    for (const ConditionRow& row : rows) {
        // Skipped before the conjunction is added, so an empty row between two others leaves no
        // doubled " AND ".
        if (row.name.isEmpty())
            continue;
        if (const std::optional<QString> problem = conditionRowProblem(row))
            throw ConditionError(*problem);
        const std::optional<QString> column = parameterColumn(row.name);
        QString& target = column ? strings.parameterQuery : strings.query;
        // Each string is joined on its own: the first piece to reach either one gets no
        // conjunction, wherever its row stands.
        if (!target.isEmpty())
            target += conjunction;
        // A row "-Parameter_X1-Region", like, 05 adds [Parameter_X1] like "%05%" to the parameter
        // string; the display name after the tag is not stored.
        target += u'[' + (column ? *column : row.name) + QStringLiteral("] ") + row.op + u' ' + quotedValue(row);
    }
    return strings;
}

std::vector<ConditionPiece> parseConditionString(QStringView text, ConditionField field)
{
    return ConditionReader(text, field).read();
}

} // namespace reporter
