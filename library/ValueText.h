#pragma once
// Values as text, in the fixed forms that the whole library stores and compares: numbers, dates and
// times, the stamp prefix, and the normalisation of a cell's value by its number format. The import
// and the report engine both use these, so that a value stored by one is found by the other.
//
// Fixed forms: "yyyy/mm/dd", "yyyy/mm/dd HH:mm:ss", "HH:mm:ss" (24-hour clock). The general form of
// a date and time is "yyyy/mm/dd HH:mm:ss", the date alone at midnight and the time alone on day 0
// (1899/12/30), whatever the regional settings of the PC: a library is shared between PCs.
#include "platform/workbook/Workbook.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace library {

// A date and time to the second. Unlike QDate it can hold 1900/02/29, the day that the
// spreadsheet's 1900 date system counts although it never was.
struct DateTimeValue {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isDayZero() const { return year == 1899 && month == 12 && day == 30; }
    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0; }
    QDateTime toQDateTime() const; // invalid for a day the calendar lacks
    static DateTimeValue fromQDateTime(const QDateTime& at);
    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// ---- Numbers

// A number as text: at most 15 significant digits, "." as the decimal point, no trailing zeros,
// "-0" as "0", and no exponent from 1e-5 up to (not including) 1e15; beyond that "1E+15", "1.5E-06".
QString numberText(double number);

// A number text back, strictly: an optional sign, digits with one optional "." and an optional
// exponent, nothing around it. Anything else gives nothing.
std::optional<double> parseNumber(QStringView text);
std::optional<double> parseNumber(std::string_view text); // the same, on UTF-8 bytes

// ---- Dates and times

QString dateText(const DateTimeValue& at);     // "yyyy/mm/dd"
QString dateTimeText(const DateTimeValue& at); // "yyyy/mm/dd HH:mm:ss"
QString timeText(const DateTimeValue& at);     // "HH:mm:ss"
QString generalDateText(const DateTimeValue& at);
QString dateText(const QDateTime& at);
QString dateTimeText(const QDateTime& at);
QString timeText(const QDateTime& at);

// The stamp put in front of archived workbooks, saved reports and backups: "(yyyy-mm-dd_hh-mm-ss)".
QString stampPrefix(const QDateTime& at);

// A date serial: days since 1899/12/30, the time of day as the fraction (a negative serial keeps its
// fraction as a time forward from its day, -1.25 being 1899/12/29 06:00:00).
// Rounded to the second. Nothing outside the years 100 to 9999.
std::optional<DateTimeValue> fromDateSerial(double serial);

// A date text back, as a conversion to a date would accept the fixed forms: "yyyy/m/d",
// "yyyy/m/d H:mm", "yyyy/m/d H:mm:ss", "H:mm", "H:mm:ss" (the time alone is on day 0), or a number
// text, read as a date serial. Anything else, an impossible date among it, gives nothing.
std::optional<DateTimeValue> parseDateTime(QStringView text);

// ---- Cells

// True when the spreadsheet program would hand a number in this format to automation as a date:
// the format's first section holds a date or time code (d, m, y, h, s, or [h], [m], [s]) outside
// quotes, escapes and other brackets.
bool isDateFormat(std::string_view formatCode);

// A cell's value as text, as the text of the value that automation gives: "" for an empty cell, a
// number's text, "True" or "False", an error's code ("#DIV/0!"). A number in a date format is a
// date and gives its general form; see normaliseDataValue for the date system.
QString cellValueText(const platform::Cell& cell, bool date1904);

// A value that a normalisation step could not read as a date and time. The import turns it into its
// phase-2 failure.
class NormalisationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cell value normalisation of a data cell (the data form), on the value's text. Two steps, each
// skipped for an empty value, each driven by a case-sensitive search of the number format:
//   1. the format contains "h" and "mm": the value becomes the general text of its date and time;
//   2. then, the format contains "d" and "m": the value becomes its date as "yyyy/mm/dd".
// So dates and dates with times are stored as "yyyy/mm/dd", a time-only cell as "HH:mm:ss", and any
// other cell as its value text. Throws NormalisationError when a step cannot read the value as a
// date and time ("abc" under a date format).
//
// The date system: a number under a date or time format counts in the workbook's own system (1900,
// or 1904 when `date1904`), as automation gives the true date the cell shows. A serial from 0 up to 1
// lies on the system's own day 0: 1899/12/30, a time of day alone, in the 1900 system, and 1904/01/01
// in the 1904 system (so a time-only cell of a 1904 workbook keeps that date in its general form, as
// automation hands it over). A number under any other format, and a number typed as text, is read as
// a date serial (days since 1899/12/30), as the conversion of its text would read it.
QString normaliseDataValue(const platform::Cell& cell, bool date1904);

// Cell value normalisation of a label cell (the label form), on the value itself. It gives the same
// text as the data form, except for a logical value under a date format: the value True counts as the
// number -1 and False as 0, where the text "True" of the data form is no date and fails. The text
// of a value that no step changed is what a text column stores of it: a number's text, "True" or
// "False", an error's code.
QString normaliseLabelValue(const platform::Cell& cell, bool date1904);

} // namespace library
