#pragma once
// One condition of a report data entry as the engine applies it: a name (a data name, or a
// parameter column of [Data]), an operator and a value. The stored condition strings and the period
// conditions both become lists of these, so that no stored text ever reaches SQL.
#include <QString>
#include <QStringView>

#include <vector>

namespace reporter {

enum class CompareOp { Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual, Like };

struct Comparison {
    QString name;
    CompareOp op = CompareOp::Equal;
    QString value;
    friend bool operator==(const Comparison&, const Comparison&) = default;
};

using Comparisons = std::vector<Comparison>;

// Whether a stored value meets `op value`. The ordering operators compare numbers as numbers when
// both sides are numbers, and text without regard to case otherwise; "=" and "<>" compare text
// without regard to case (the stored columns do); "like" takes "%" for any run of characters and
// "_" for one character, without regard to case.
bool meets(QStringView stored, CompareOp op, QStringView value);

// Whether a value of the entry's own data name is among the values that `op value` reads at all:
// the ones it meets, and for an ordering operator also the ones that pass it as text (without
// regard to case) but not as numbers. Those are read but do not qualify: over them a summary
// writes 0 or "NoData", while over no value at all it writes nothing.
bool selects(QStringView stored, CompareOp op, QStringView value);

// The datafile columns that a parameter condition may name: Parameter_X1 ... Parameter_Y3.
bool isParameterColumn(QStringView name);

} // namespace reporter
