/*
 * Decides whether a stored text satisfies one operator and value. meets() is the strict test: it
 * sends patterns to likeMatch() and orderings to ordered(), as numbers first and as text
 * otherwise. selects() starts from meets() and widens the orderings by the text comparison. The
 * functions keep no state between calls.
 */
#include "reporter/core/Comparison.h"

#include "library/ValueText.h"

#include <array>

namespace reporter {

namespace {

// Jet's LIKE on the text columns: "%" any run, "_" one character, letters without regard to case.
bool likeMatch(QStringView text, QStringView pattern)
{
    // Walks both strings once, going back only to the latest "%": starP is its place in the
    // pattern, starT the text position where its run ends. With "abcb" and "%b" the first "b"
    // leaves text over, so the run grows until the last "b" matches.
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('_') || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern must be "%" alone, each matching an
    // empty run.
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

template <typename T> bool ordered(const T& left, CompareOp op, const T& right)
{
    switch (op) {
    case CompareOp::Greater:
        return left > right;
    case CompareOp::Less:
        return left < right;
    case CompareOp::GreaterEqual:
        return left >= right;
    case CompareOp::LessEqual:
        return left <= right;
    default:
        return false;
    }
}

} // namespace

bool meets(QStringView stored, CompareOp op, QStringView value)
{
    switch (op) {
    case CompareOp::Equal:
        return stored.compare(value, Qt::CaseInsensitive) == 0;
    case CompareOp::NotEqual:
        return stored.compare(value, Qt::CaseInsensitive) != 0;
    case CompareOp::Like:
        return likeMatch(stored, value);
    case CompareOp::Greater:
    case CompareOp::Less:
    case CompareOp::GreaterEqual:
    case CompareOp::LessEqual:
        // Both sides must parse, or the comparison falls through to text: "10" is greater than "9"
        // as a number but less as text.
        if (const auto left = library::parseNumber(stored.trimmed())) {
            if (const auto right = library::parseNumber(value.trimmed()))
                return ordered(*left, op, *right);
        }
        // compare() gives a negative, zero or positive number, so setting it against 0 applies the
        // same operator to text.
        return ordered(stored.compare(value, Qt::CaseInsensitive), op, 0);
    }
    return false;
}

bool selects(QStringView stored, CompareOp op, QStringView value)
{
    if (meets(stored, op, value))
        return true;
    switch (op) {
    case CompareOp::Greater:
    case CompareOp::Less:
    case CompareOp::GreaterEqual:
    case CompareOp::LessEqual:
        // Stored "10" with < "9" fails in meets() as a number, yet passes here as text, so it is
        // selected without qualifying.
        return ordered(stored.compare(value, Qt::CaseInsensitive), op, 0);
    default:
        return false;
    }
}

bool isParameterColumn(QStringView name)
{
    static const std::array<QLatin1String, 6> columns = {QLatin1String("Parameter_X1"), QLatin1String("Parameter_X2"),
                                                         QLatin1String("Parameter_X3"), QLatin1String("Parameter_Y1"),
                                                         QLatin1String("Parameter_Y2"), QLatin1String("Parameter_Y3")};
    for (const auto& column : columns) {
        // The match is exact, case included.
        if (name == column)
            return true;
    }
    return false;
}

} // namespace reporter
