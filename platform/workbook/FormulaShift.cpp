/*
 * Rewrites the references in a formula's text for a move by some rows and columns, leaving parts
 * fixed by "$" as they are. The text is walked once from left to right: quoted and bracketed
 * stretches are copied unread, and a run of word characters is taken whole, so that a piece of a
 * longer name is not mistaken for a reference.
 */
#include "platform/workbook/FormulaShift.h"

#include "platform/workbook/CellReference.h"

#include <optional>

namespace platform {

namespace {

// Characters that continue a name, a number or a reference.
bool isWordCharacter(char c)
{
    // The cast matters where char is signed: a byte of a non-ASCII character would be negative
    // there and fail the comparison.
    return isColumnLetter(c) || isRowDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// False when the moved number leaves 1..limit. An absent or absolute part counts as valid.
bool shiftPart(std::optional<ReferencePart>& part, std::int32_t by, std::int32_t limit)
{
    if (!part || part->absolute)
        return true;
    part->value += by;
    return part->value >= 1 && part->value <= limit;
}

std::string text(const A1Reference& reference)
{
    std::string out;
    if (reference.column)
        out += (reference.column->absolute ? "$" : "") + columnName(reference.column->value);
    if (reference.row)
        out += (reference.row->absolute ? "$" : "") + std::to_string(reference.row->value);
    return out;
}

struct Word {
    std::size_t begin, end;
};

// The word starting at `at` (a run of word characters).
Word wordAt(std::string_view formula, std::size_t at)
{
    std::size_t end = at;
    while (end < formula.size() && isWordCharacter(formula[end]))
        ++end;
    return {at, end};
}

// Returns the index after the closing quote. A doubled quote is part of the text and does not
// close it; with no closing quote, the rest of the formula is skipped.
std::size_t skipQuoted(std::string_view formula, std::size_t at, char quote)
{
    std::size_t i = at + 1;
    while (i < formula.size()) {
        if (formula[i] == quote) {
            if (i + 1 < formula.size() && formula[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Counts the depth, so that "[[a],[b]]" ends at its outer bracket.
std::size_t skipBrackets(std::string_view formula, std::size_t at)
{
    int depth = 0;
    std::size_t i = at;
    while (i < formula.size()) {
        if (formula[i] == '[')
            ++depth;
        else if (formula[i] == ']' && --depth == 0)
            return i + 1;
        ++i;
    }
    return i;
}

} // namespace

std::string shiftFormula(std::string_view formula, std::int32_t rows, std::int32_t columns)
{
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = skipQuoted(formula, i, c);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            const std::size_t end = skipBrackets(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (!isWordCharacter(c)) {
            out += c;
            ++i;
            continue;
        }

        // A word: a reference, or one side of a range "A:C" / "2:5", or anything else.
        const Word word = wordAt(formula, i);
        const std::string_view first = formula.substr(word.begin, word.end - word.begin);
        std::optional<A1Reference> left = parseA1Reference(first);
        std::optional<A1Reference> right;
        // Empty unless a range follows, so second.end is the end of what was read in both cases.
        Word second{word.end, word.end};
        if (left && (!left->column || !left->row)) {
            // Only a whole-column or whole-row range names a lone column or row.
            if (word.end < formula.size() && formula[word.end] == ':') {
                second = wordAt(formula, word.end + 1);
                right = parseA1Reference(formula.substr(second.begin, second.end - second.begin));
            }
            // Both sides must be of one kind: "A:C" passes, "A:5" does not.
            if (!right || right->column.has_value() != left->column.has_value() ||
                right->row.has_value() != left->row.has_value())
                left.reset();
        }
        // "LOG10" parses as column LOG, row 10; only the "(" after it tells the function from the
        // cell.
        const char next = second.end < formula.size() ? formula[second.end] : '\0';
        // Followed by "(" it is a function, by "!" a sheet name.
        if (!left || next == '(' || next == '!') {
            out.append(first);
            // Goes on after the first word only, so that what follows it is examined in its own
            // right.
            i = word.end;
            continue;
        }
        // By one row and one column, "B$2" becomes "C$2". In "A1:B2" each corner comes through
        // here as a word of its own.
        bool valid = shiftPart(left->column, columns, maxColumn) && shiftPart(left->row, rows, maxRow);
        if (right)
            valid = valid && shiftPart(right->column, columns, maxColumn) && shiftPart(right->row, rows, maxRow);
        // One side off the grid spoils the whole range: "A:C" moved one column left becomes a
        // single "#REF!".
        if (!valid)
            out += "#REF!";
        else
            out += right ? text(*left) + ":" + text(*right) : text(*left);
        i = second.end;
    }
    return out;
}

} // namespace platform
