#include "library/ValueText.h"

#include "platform/workbook/TypedNumber.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace library {

namespace {

// Dates run from 100/01/01 (serial -657434) to 9999/12/31 (serial 2958465.99...).
constexpr double firstDateSerial = -657434.0;
constexpr double endDateSerial = 2958466.0;
// The last serial of 9999/12/31 in the spreadsheet's 1900 system; the 1904 system starts 1462 days later.
constexpr double endExcelSerial1900 = 2958466.0;
constexpr double days1904 = 1462.0;
constexpr DateTimeValue lastInstant{9999, 12, 31, 23, 59, 59};

// A serial's date and time. The last fraction of a second of 9999/12/31 rounds to that day's last
// second, not to a day that no date text can hold.
DateTimeValue dateTimeValue(const platform::excel_date::CivilDateTime& civil)
{
    if (civil.year > 9999)
        return lastInstant;
    return DateTimeValue{civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second};
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

// ---- DateTimeValue

QDateTime DateTimeValue::toQDateTime() const
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

DateTimeValue DateTimeValue::fromQDateTime(const QDateTime& at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

// ---- Numbers

// Most other number cells hold a few decimals (amounts, rates, measures). A number that reads back
// from a whole m divided by 10^k, k from 1 to 6, has that as its shortest text, found here without the
// general conversion: below 10^9 numbers lie closer together than 10^-6, so only one m of the
// fewest decimals reads back, and it is the rounding of the scaled number.
std::optional<QString> fewDecimalsText(double number, double magnitude)
{
    if (!(magnitude >= 1e-5 && magnitude < 1e9))
        return std::nullopt;
    double scale = 1;
    long long power = 1;
    for (int decimals = 1; decimals <= 6; ++decimals) {
        scale *= 10;
        power *= 10;
        const double scaled = std::nearbyint(magnitude * scale);
        if (scaled / scale != magnitude)
            continue;
        const auto whole = static_cast<long long>(scaled);
        char text[32];
        char* end = text;
        if (number < 0)
            *end++ = '-';
        end = std::to_chars(end, text + sizeof text, whole / power).ptr;
        *end++ = '.';
        long long fraction = whole % power;
        for (int digit = decimals - 1; digit >= 0; --digit, fraction /= 10)
            end[digit] = static_cast<char>('0' + fraction % 10);
        end += decimals;
        return QString::fromLatin1(text, static_cast<int>(end - text));
    }
    return std::nullopt;
}

QString numberText(double number)
{
    if (number == 0 || !std::isfinite(number))
        return QStringLiteral("0");

    // Whole numbers of up to 15 digits are most cells of a workbook: they print as they are.
    if (std::fabs(number) < 1e15 && number == std::trunc(number)) {
        char whole[24];
        const auto end = std::to_chars(whole, whole + sizeof whole, static_cast<long long>(number)).ptr;
        return QString::fromLatin1(whole, static_cast<int>(end - whole));
    }

    const double magnitude = std::fabs(number);
    if (const std::optional<QString> text = fewDecimalsText(number, magnitude))
        return *text;

    // The shortest text that reads back as the number is its rounding to 15 significant digits
    // whenever it has 15 digits or fewer; in the range written without exponent it is the answer.
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        char fixed[48];
        char* end = std::to_chars(fixed, fixed + sizeof fixed, number, std::chars_format::fixed).ptr;
        char* firstSignificant = std::find_if(fixed, end, [](char c) { return c >= '1' && c <= '9'; });
        if (std::count_if(firstSignificant, end, [](char c) { return c >= '0' && c <= '9'; }) <= 15)
            return QString::fromLatin1(fixed, static_cast<int>(end - fixed));
    }

    // Rounds to 15 significant digits first, so that the exponent is that of the rounded number.
    char buffer[40];
    char* written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific, 14).ptr;
    const std::string scientific(buffer, written);
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
            }
        } else {
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += exponentText;
    }
    return QString::fromLatin1(text);
}

std::optional<double> parseNumber(std::string_view text)
{
    if (double value = 0; platform::parseShortDecimal(text, value))
        return value;
    // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?, nothing around it.
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    const bool plus = n > 0 && text[0] == '+';
    if (n > 0 && (text[0] == '+' || text[0] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    const char* first = text.data() + (plus ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + n, value);
    if (error != std::errc() || end != text.data() + n || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber(QStringView text)
{
    char bytes[64];
    if (text.size() > static_cast<qsizetype>(sizeof bytes))
        return parseNumber(std::string_view(text.toLatin1().toStdString()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        bytes[i] = static_cast<char>(c);
    }
    return parseNumber(std::string_view(bytes, static_cast<std::size_t>(text.size())));
}

// ---- Dates and times

QString dateText(const DateTimeValue& at)
{
    return QString::number(at.year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('/') + twoDigits(at.month) +
           QLatin1Char('/') + twoDigits(at.day);
}

QString timeText(const DateTimeValue& at)
{
    return twoDigits(at.hour) + QLatin1Char(':') + twoDigits(at.minute) + QLatin1Char(':') + twoDigits(at.second);
}

QString dateTimeText(const DateTimeValue& at)
{
    return dateText(at) + QLatin1Char(' ') + timeText(at);
}

QString generalDateText(const DateTimeValue& at)
{
    if (at.isDayZero())
        return timeText(at);
    if (at.isMidnight())
        return dateText(at);
    return dateTimeText(at);
}

QString dateText(const QDateTime& at)
{
    return dateText(DateTimeValue::fromQDateTime(at));
}
QString dateTimeText(const QDateTime& at)
{
    return dateTimeText(DateTimeValue::fromQDateTime(at));
}
QString timeText(const QDateTime& at)
{
    return timeText(DateTimeValue::fromQDateTime(at));
}

QString stampPrefix(const QDateTime& at)
{
    const DateTimeValue value = DateTimeValue::fromQDateTime(at);
    QString text = dateText(value) + QLatin1Char('_') + timeText(value);
    text.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return QLatin1Char('(') + text + QLatin1Char(')');
}

std::optional<DateTimeValue> fromDateSerial(double serial)
{
    if (!std::isfinite(serial) || serial < firstDateSerial || serial >= endDateSerial)
        return std::nullopt;
    return dateTimeValue(platform::excel_date::fromAutomationSerial(serial));
}

std::optional<DateTimeValue> parseDateTime(QStringView text)
{
    if (const auto number = parseNumber(text))
        return fromDateSerial(*number);

    static const QRegularExpression pattern(
        QStringLiteral("^(?:(\\d{4})/(\\d{1,2})/(\\d{1,2})(?: "
                       "(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?|(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    DateTimeValue value;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    int timeGroup = 7;
    if (match.hasCaptured(1)) {
        value.year = number(1);
        value.month = number(2);
        value.day = number(3);
        if (value.year < 100 || !QDate::isValid(value.year, value.month, value.day))
            return std::nullopt;
        timeGroup = 4;
    }
    if (match.hasCaptured(timeGroup)) {
        value.hour = number(timeGroup);
        value.minute = number(timeGroup + 1);
        value.second = match.hasCaptured(timeGroup + 2) ? number(timeGroup + 2) : 0;
        if (value.hour > 23 || value.minute > 59 || value.second > 59)
            return std::nullopt;
    }
    return value;
}

// ---- Cells

bool isDateFormat(std::string_view formatCode)
{
    if (formatCode == "General")
        return false; // most cells: spares the scan
    for (std::size_t i = 0; i < formatCode.size(); ++i) {
        const char c = formatCode[i];
        switch (c) {
        case ';':
            return false; // only the first section, the one for positive numbers, decides
        case '"': {
            const std::size_t close = formatCode.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case '\\':
        case '_':
        case '*':
            ++i; // the next character is shown as it is, or is only padding
            break;
        case '[': {
            const std::size_t close = formatCode.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            // [h], [mm], [ss]: elapsed times; anything else is a colour, a condition or a locale.
            const std::string_view inside = formatCode.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of(inside.front()) == std::string_view::npos) {
                const char code = static_cast<char>(inside.front() | 0x20);
                if (code == 'h' || code == 'm' || code == 's')
                    return true;
            }
            i = close;
            break;
        }
        default: {
            const char lower = static_cast<char>(c | 0x20);
            if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's')
                return true;
        }
        }
    }
    return false;
}

namespace {

// The date that a number in a date format shows, in the workbook's own date system; nothing when the
// number lies outside the dates the format can show (automation then gives the plain number).
std::optional<DateTimeValue> shownDate(double serial, bool date1904)
{
    const double end = date1904 ? endExcelSerial1900 - days1904 : endExcelSerial1900;
    if (!std::isfinite(serial) || serial < 0 || serial >= end)
        return std::nullopt;
    if (serial < 1 && !date1904)
        return fromDateSerial(serial); // day 0 of the 1900 system: a time of day alone
    return dateTimeValue(platform::excel_date::fromSerial(serial, date1904));
}

// The cell's value as automation hands it over: its text, and its date when it is a date.
struct RawValue {
    QString text;
    std::optional<DateTimeValue> date;
};

RawValue rawValue(const platform::Cell& cell, bool date1904)
{
    switch (cell.kind) {
    case platform::CellKind::Empty:
        return {};
    case platform::CellKind::Number:
        if (isDateFormat(cell.formatCode)) {
            if (auto date = shownDate(cell.number, date1904))
                return {generalDateText(*date), date};
        }
        return {numberText(cell.number), std::nullopt};
    case platform::CellKind::Boolean:
        return {cell.number != 0 ? QStringLiteral("True") : QStringLiteral("False"), std::nullopt};
    case platform::CellKind::Text:
    case platform::CellKind::Error:
        return {QString::fromStdString(cell.text), std::nullopt};
    }
    return {};
}

bool contains(const std::string& format, std::string_view part)
{
    return format.find(part) != std::string::npos;
}

enum class Form { Label, Data };

QString normalise(const platform::Cell& cell, bool date1904, Form form)
{
    const RawValue raw = rawValue(cell, date1904);
    if (raw.text.isEmpty())
        return raw.text;

    std::optional<DateTimeValue> date = raw.date;
    const auto asDate = [&]() -> DateTimeValue {
        if (date)
            return *date;
        std::optional<DateTimeValue> converted;
        if (form == Form::Label && cell.kind == platform::CellKind::Boolean)
            converted = fromDateSerial(cell.number != 0 ? -1.0 : 0.0); // a logical True is the number -1
        else if (form == Form::Label && cell.kind == platform::CellKind::Number)
            converted = fromDateSerial(cell.number);
        else
            converted = parseDateTime(raw.text);
        if (!converted)
            throw NormalisationError("The value \"" + raw.text.toStdString() +
                                     "\" cannot be converted to a date and time (number format \"" + cell.formatCode +
                                     "\").");
        return *converted;
    };

    QString text = raw.text;
    const std::string& format = cell.formatCode;
    if (contains(format, "h") && contains(format, "mm")) {
        date = asDate();
        text = generalDateText(*date);
    }
    if (contains(format, "d") && contains(format, "m")) {
        date = asDate();
        text = dateText(*date);
    }
    return text;
}

} // namespace

QString cellValueText(const platform::Cell& cell, bool date1904)
{
    return rawValue(cell, date1904).text;
}

QString normaliseDataValue(const platform::Cell& cell, bool date1904)
{
    return normalise(cell, date1904, Form::Data);
}

QString normaliseLabelValue(const platform::Cell& cell, bool date1904)
{
    return normalise(cell, date1904, Form::Label);
}

} // namespace library
