#pragma once
// The stored condition strings of a report data entry, `Query` (conditions on data names) and
// `ParameterQuery` (conditions on the datafile's parameter columns): one grammar for the writer
// (the definition wizard's Finish) and the reader (the report engine).
//
//     string    := piece { (" AND " | " OR ") piece }
//     piece     := "[" name "] " operator " " '"' value '"'
//     operator  := "=" | ">" | "<" | ">=" | "<=" | "<>" | "like"
//
// The writer joins pieces by " AND " only; the reader takes " OR " as well, and every piece must
// hold whichever word joins it. A "like" value is stored between two "%" wildcards inside the quotes. Names and values are stored
// as typed: nothing is escaped or trimmed, so neither may hold a double quote or a bracket (the form
// could not carry them back). Names in `ParameterQuery` are the columns "Parameter_X1" to
// "Parameter_Y3"; names in `Query` are data names, never a parameter item.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <vector>

namespace reporter {

// A condition row of a report page, its operator in the stored form ("like", not "includes").
struct ConditionRow {
    QString name; // a data name, or a parameter item ("-Parameter_X1-" and the display name)
    QString op;
    QString value;
};

// One condition read back from a stored string. For "like" the value is the stored pattern,
// wildcards included ("%05%").
struct ConditionPiece {
    QString name;
    QString op;
    QString value;
    friend bool operator==(const ConditionPiece&, const ConditionPiece&) = default;
};

// Which of the two strings; it decides which names a piece may carry.
enum class ConditionField { Query, ParameterQuery };

// The two strings of one entry; an empty one is stored as Null.
struct ConditionStrings {
    QString query;
    QString parameterQuery;
    friend bool operator==(const ConditionStrings&, const ConditionStrings&) = default;
};

// A condition row or a stored string outside the grammar; what() is the message for the user.
class ConditionError : public std::runtime_error {
public:
    explicit ConditionError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The seven operators of the stored form, in the order of the wizard's list.
const QStringList& storedOperators();

// The parameter tags "-Parameter_X1-" to "-Parameter_Y3-", and the marker that makes a name tagged.
const QStringList& parameterTags();
inline constexpr char parameterMarker[] = "-Parameter";

// True when `name` counts as a parameter item: it holds "-Parameter" anywhere (case-sensitive).
bool isParameterItem(QStringView name);

// The datafile column that a parameter item names ("-Parameter_Y2-Month" gives "Parameter_Y2"), or
// nothing when the name does not start with one of the six tags.
std::optional<QString> parameterColumn(QStringView name);

// Why a condition row with a name cannot be stored, or nothing when it can: an operator that is not
// one of the seven, a name or value holding a double quote or a bracket, a name that holds
// "-Parameter" without starting with a tag. A row with an empty name takes no part and is fine.
std::optional<QString> conditionRowProblem(const ConditionRow& row);

// Builds `Query` and `ParameterQuery` from the condition rows in order: rows with an empty name are
// left out, parameter items go into `ParameterQuery` under their column, the others into `Query`.
// Throws ConditionError for a row that conditionRowProblem refuses.
ConditionStrings buildConditionStrings(const std::vector<ConditionRow>& rows);

// Reads a stored string strictly into its pieces; an empty string has none. Throws ConditionError
// whose message quotes the string and says what is wrong at which character.
std::vector<ConditionPiece> parseConditionString(QStringView text, ConditionField field);

} // namespace reporter
