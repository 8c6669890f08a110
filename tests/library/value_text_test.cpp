/*
 * These tests pin down how numbers, dates and whole cells turn into text, and how text turns back
 * into numbers and dates. Small builders make cells by hand, so no workbook file is needed. The
 * number and date conversions are tested on their own first, then the cell functions, which add
 * the number format and the workbook's date system to the choice. One shared table runs through
 * both the data form and the label form, and the cases where the two part are tested separately.
 */
#include "library/ValueText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>

using library::DateTimeValue;
using platform::Cell;
using platform::CellKind;

namespace library {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// type; a failed comparison then shows a date instead of raw bytes.
void PrintTo(const DateTimeValue& at, std::ostream* out)
{
    *out << dateTimeText(at).toStdString();
}
} // namespace library

namespace {

// The format decides whether a number is read as a date; with the default "General" it stays a
// plain number.
Cell number(double value, std::string format = "General")
{
    Cell cell;
    cell.kind = CellKind::Number;
    cell.number = value;
    cell.formatCode = std::move(format);
    return cell;
}

Cell text(std::string value, std::string format = "General")
{
    Cell cell;
    cell.kind = CellKind::Text;
    cell.text = std::move(value);
    cell.formatCode = std::move(format);
    return cell;
}

// A logical value travels in the number field as 1 or 0, and the text field stays empty.
Cell logical(bool value, std::string format = "General")
{
    Cell cell;
    cell.kind = CellKind::Boolean;
    cell.number = value ? 1 : 0;
    cell.formatCode = std::move(format);
    return cell;
}

// The error code travels in the text field; only the kind tells it from an ordinary text.
Cell error(std::string code)
{
    Cell cell;
    cell.kind = CellKind::Error;
    cell.text = std::move(code);
    cell.formatCode = "General";
    return cell;
}

// The kind is left as a new Cell has it, so the callers rely on that being the empty kind.
Cell empty(std::string format)
{
    Cell cell;
    cell.formatCode = std::move(format);
    return cell;
}

// 2008/01/15 12:30:00 in the 1900 date system.
const double jan15At1230 = 39462.0 + 12.5 / 24.0;

} // namespace

TEST(NumberText, HasAtMost15SignificantDigitsAndNoExponentFrom1eMinus5To1e15)
{
    // The form is chosen after rounding to 15 digits: 999999999999999.9 lies below 1e15 but rounds
    // up to it, and so takes the exponent. 0.1 + 0.2 is slightly more than 0.3 as a double, and
    // the rounding hides that. Negative zero loses its sign, and an exponent has at least two
    // digits, as in 1E-06.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {100, "100"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.675, "2.675"},
        {-1234.5678, "-1234.5678"},
        {0.123456789012345678, "0.123456789012346"},
        {123456789012345.0, "123456789012345"},
        {1e14, "100000000000000"},
        {999999999999999.9, "1E+15"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-06"},
        {-1.5e-7, "-1.5E-07"},
        {1e100, "1E+100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::numberText(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

// Numbers of a few decimals take a shorter way to their text: it must give what the general
// conversion gives, the shortest fixed-point text that reads back as the number.
TEST(NumberText, NumbersOfFewDecimalsReadAsTheShortestTextThatReadsBack)
{
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<long long> wholes(-999'999'999'999'999, 999'999'999'999'999);
    std::uniform_int_distribution<int> decimals(0, 9);
    std::uniform_real_distribution<double> anywhere(-1e9, 1e9);
    for (int i = 0; i < 200'000; ++i) {
        // Even rounds make numbers of few decimals, such as 123456789012345 / 10^6 =
        // 123456789.012345. Odd rounds take any double in the range, which often needs more than
        // 15 digits and is then skipped below.
        double number = i % 2 ? anywhere(random) : wholes(random) / std::pow(10.0, decimals(random));
        if (i % 3 == 0)
            number /= 1e6; // down to the smallest numbers written without exponent
        const double magnitude = std::fabs(number);
        // Below 1e-5 the text has an exponent, which the fixed form compared here does not. Zero
        // goes out with the whole numbers, and the digit count below depends on that.
        if (magnitude < 1e-5 || magnitude >= 1e9 || number == std::trunc(number))
            continue;
        char fixed[64];
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double. The buffer is ample: near 1e-5 the longest text is a sign, "0.0000" and 17
        // digits.
        char* end = std::to_chars(fixed, fixed + sizeof fixed, number, std::chars_format::fixed).ptr;
        const std::string text(fixed, end);
        std::string digits;
        std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != '-' && c != '.'; });
        // Leading zeros are not significant: -0.00123 leaves "000123", six characters with the
        // first other digit at index 3, so three count. Such a digit exists because zero was
        // skipped.
        if (digits.size() - digits.find_first_not_of('0') > 15)
            continue; // more significant digits than a cell shows: rounded, which the table above covers
        // ASSERT stops at the first difference; one broken rule could otherwise report many
        // thousands of rounds.
        ASSERT_EQ(library::numberText(number).toStdString(), text) << i;
    }
}

TEST(ParseNumber, ReadsPlainNumberTextsStrictly)
{
    // The whole text must be the number, so blanks at either end, a comma or a half-written
    // exponent give no value. Digits may be missing on one side of the point. "1e999" is too large
    // for a double and gives no value instead of infinity. Plain std::from_chars would refuse "+2"
    // and accept "inf" and "nan", the reverse of what is expected here.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"5", 5.0},
        {"-1.5", -1.5},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-06", 1e-6},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::parseNumber(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(ParseDateTime, ReadsTheFixedFormsAndNumberTextsAsSerials)
{
    // Number texts count days from 1899/12/30, the day on which a time alone is placed too. In a
    // negative one the fraction still runs forward: -1.25 is one day back, 1899/12/29, and a
    // quarter day on, 06:00. 1900/02/29 is refused as text, although a cell with serial 60
    // produces exactly that text.
    const struct {
        const char* text;
        std::optional<DateTimeValue> expected;
    } cases[] = {
        {"2008/01/15", DateTimeValue{2008, 1, 15, 0, 0, 0}},
        {"2008/1/5 9:05", DateTimeValue{2008, 1, 5, 9, 5, 0}},
        {"2008/01/15 12:30:45", DateTimeValue{2008, 1, 15, 12, 30, 45}},
        {"12:30:00", DateTimeValue{1899, 12, 30, 12, 30, 0}},
        {"23:59", DateTimeValue{1899, 12, 30, 23, 59, 0}},
        {"39462.5", DateTimeValue{2008, 1, 15, 12, 0, 0}},
        {"0.5", DateTimeValue{1899, 12, 30, 12, 0, 0}},
        {"-1.25", DateTimeValue{1899, 12, 29, 6, 0, 0}},
        {"2008/02/30", std::nullopt},
        {"1900/02/29", std::nullopt},
        {"2008-01-15", std::nullopt},
        {"15/01/2008", std::nullopt},
        {"25:00", std::nullopt},
        {"12:60", std::nullopt},
        {"2008/01/15 ", std::nullopt},
        {"abc", std::nullopt},
        {"True", std::nullopt},
        {"", std::nullopt},
        {"3000000", std::nullopt}, // after 9999/12/31
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::parseDateTime(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(DateTexts, GeneralFormDropsTheTimeAtMidnightAndTheDateOnDayZero)
{
    EXPECT_EQ(library::generalDateText({2008, 1, 15, 12, 30, 5}), "2008/01/15 12:30:05");
    EXPECT_EQ(library::generalDateText({2008, 1, 15, 0, 0, 0}), "2008/01/15");
    EXPECT_EQ(library::generalDateText({1899, 12, 30, 7, 5, 0}), "07:05:00");
    // Midnight on day zero would lose both its parts, so the time is kept and the text is never
    // empty.
    EXPECT_EQ(library::generalDateText({1899, 12, 30, 0, 0, 0}), "00:00:00");
}

TEST(DateTexts, FixedFormsUseSlashesColonsAndTheTwentyFourHourClock)
{
    const QDateTime at(QDate(2005, 2, 1), QTime(21, 5, 7));
    EXPECT_EQ(library::dateText(at), "2005/02/01");
    EXPECT_EQ(library::timeText(at), "21:05:07");
    EXPECT_EQ(library::dateTimeText(at), "2005/02/01 21:05:07");
}

TEST(StampPrefix, IsTheDateAndTimeInParenthesesWithDashesAndAnUnderscore)
{
    EXPECT_EQ(library::stampPrefix(QDateTime(QDate(2005, 2, 1), QTime(9, 5, 7))), "(2005-02-01_09-05-07)");
    EXPECT_EQ(library::stampPrefix(QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59))), "(2005-12-31_23-59-59)");
}

TEST(IsDateFormat, FindsDateAndTimeCodesOutsideQuotesEscapesAndBrackets)
{
    // Letters count only where the format would use them as codes. The d in [Red], the quoted
    // "days" and the escaped d (the C++ text "0\\d" is 0\d) leave a number format as it is. A
    // locale bracket such as [$-F800] is passed over, and the codes after it decide.
    const struct {
        const char* format;
        bool expected;
    } cases[] = {
        {"General", false},
        {"0.00", false},
        {"@", false},
        {"0.00E+00", false},
        {"#,##0;[Red]-#,##0", false},
        {"[$-409]0", false},
        {"0 \"days\"", false},
        {"0\\d", false},
        {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", false},
        {"m/d/yyyy", true},
        {"yyyy/m/d h:mm", true},
        {"h:mm", true},
        {"mm:ss", true},
        {"[h]:mm:ss", true},
        {"mmm-yy", true},
        {"[$-F800]dddd, mmmm dd, yyyy", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::isDateFormat(c.format), c.expected) << c.format;
}

TEST(CellValueText, IsTheTextOfTheValueAutomationGives)
{
    EXPECT_EQ(library::cellValueText(empty("General"), false), "");
    EXPECT_EQ(library::cellValueText(number(1.5, "0.00"), false), "1.5");
    EXPECT_EQ(library::cellValueText(number(jan15At1230, "yyyy/m/d h:mm"), false), "2008/01/15 12:30:00");
    EXPECT_EQ(library::cellValueText(number(0.5, "h:mm"), false), "12:00:00");
    EXPECT_EQ(library::cellValueText(logical(true), false), "True");
    EXPECT_EQ(library::cellValueText(logical(false), false), "False");
    EXPECT_EQ(library::cellValueText(error("#DIV/0!"), false), "#DIV/0!");
    EXPECT_EQ(library::cellValueText(text("007"), false), "007");
}

namespace {

// One cell with the text that both the data form and the label form must give. A case where the
// two differ cannot go into this table, because both tests run all of it.
struct NormaliseCase {
    const char* name;
    Cell cell;
    bool date1904;
    const char* expected;
};

// Serials of a 1904 workbook lie 1462 below those of the 1900 system: 38000.5 + 1462 = 39462.5,
// which is 2008/01/15. A number held as text gets no such shift. For the same reason 0.5 in a 1904
// workbook becomes 1462.5, no longer day zero, and keeps its date. The 1900 system counts a 29
// February 1900, so serial 3 is 1900/01/03, where counting from 1899/12/30 would give 1900/01/02,
// and serial 60 is a day that no calendar has.
const NormaliseCase normaliseCases[] = {
    {"a date and time is stored as its date", number(jan15At1230, "yyyy/m/d h:mm"), false, "2008/01/15"},
    {"a date is stored as its date", number(jan15At1230, "yyyy/m/d"), false, "2008/01/15"},
    {"the built-in date format 14", number(39462, "m/d/yyyy"), false, "2008/01/15"},
    {"a time only is stored as its time", number(0.5, "h:mm"), false, "12:00:00"},
    {"a time with AM/PM", number(12.5 / 24.0, "h:mm:ss AM/PM"), false, "12:30:00"},
    {"an elapsed time passes step 1", number(39462.75, "[h]:mm:ss"), false, "2008/01/15 18:00:00"},
    {"a month-year date passes no step", number(39462, "mmm-yy"), false, "2008/01/15"},
    {"a date before the phantom leap day", number(3, "d/m/yyyy"), false, "1900/01/03"},
    {"the phantom leap day itself", number(60, "yyyy/m/d"), false, "1900/02/29"},
    {"a number in General", number(5), false, "5"},
    {"a number keeps its value, not its shown text", number(1.5, "0.00"), false, "1.5"},
    {"a text in General", text("abc"), false, "abc"},
    {"a date text under a date format", text("2008/1/15", "yyyy/m/d"), false, "2008/01/15"},
    {"a number text under a date format is a serial", text("39462", "yyyy/m/d"), false, "2008/01/15"},
    {"a logical value in General", logical(true), false, "True"},
    {"an error value", error("#N/A"), false, "#N/A"},
    {"an empty cell passes no step", empty("yyyy/m/d h:mm"), false, ""},
    {"1904: a date counts in the workbook's system", number(38000.5, "yyyy/m/d h:mm"), true, "2008/01/15"},
    {"1904: serial 1 is 1904/01/02", number(1, "yyyy/m/d"), true, "1904/01/02"},
    {"1900: serial 0 is the system's day 0", number(0, "yyyy/m/d"), false, "1899/12/30"},
    {"1904: serial 0 is 1904/01/01", number(0, "yyyy/m/d"), true, "1904/01/01"},
    {"1904: a serial below 1 counts from the workbook's epoch", number(0.25, "yyyy/m/d"), true, "1904/01/01"},
    {"1904: a time only keeps the epoch's date", number(0.5, "h:mm"), true, "1904/01/01 12:00:00"},
    {"1904: a number text counts from 1899/12/30", text("39462", "yyyy/m/d"), true, "2008/01/15"},
};

} // namespace

TEST(CellValueNormalisation, DataFormStoresDatesAsTheirDateAndTimesAsTheirTime)
{
    for (const NormaliseCase& c : normaliseCases)
        EXPECT_EQ(library::normaliseDataValue(c.cell, c.date1904), QString::fromLatin1(c.expected)) << c.name;
}

TEST(CellValueNormalisation, LabelFormGivesTheSameTextsForEveryKindButLogicalValues)
{
    for (const NormaliseCase& c : normaliseCases)
        EXPECT_EQ(library::normaliseLabelValue(c.cell, c.date1904), QString::fromLatin1(c.expected)) << c.name;
}

TEST(CellValueNormalisation, FormatSearchIsCaseSensitive)
{
    // "H" and "MM" are no match for "h" and "mm", "D" none for "d": the number passes unchanged.
    EXPECT_EQ(library::normaliseDataValue(number(39462.5, "YYYY/MM/DD HH:MM"), false), "2008/01/15 12:00:00");
    // Under "yyyy/m/d" the same text throws; here no step matches, so nothing tries to read it as
    // a date.
    EXPECT_EQ(library::normaliseDataValue(text("abc", "YYYY/MM/DD"), false), "abc");
}

TEST(CellValueNormalisation, ValueThatIsNoDateFailsUnderADateOrTimeFormat)
{
    // A failed conversion is reported by an exception and not by passing the text on, so a caller
    // must be ready for it. The logical value throws in the data form only; the label form turns
    // it into a date.
    EXPECT_THROW(library::normaliseDataValue(text("abc", "yyyy/m/d"), false), library::NormalisationError);
    EXPECT_THROW(library::normaliseDataValue(text("abc", "h:mm"), false), library::NormalisationError);
    EXPECT_THROW(library::normaliseDataValue(logical(true, "yyyy/m/d"), false), library::NormalisationError);
    EXPECT_THROW(library::normaliseLabelValue(text("abc", "yyyy/m/d"), false), library::NormalisationError);
}

TEST(CellValueNormalisation, TheLastFractionOfASecondOf9999StaysOnItsLastDay)
{
    // Rounded to the second it would reach a year 10000 that no date text holds.
    for (const bool date1904 : {false, true}) {
        // Day 2958465 is 9999/12/31, so 2958466 is the first moment past the range, and 1462 less
        // in the 1904 system. 1e-7 of a day is about 9 milliseconds, near enough to midnight for
        // rounding to whole seconds to cross it.
        const double lastInstant = (date1904 ? 2958466.0 - 1462.0 : 2958466.0) - 1e-7;
        EXPECT_EQ(library::normaliseDataValue(number(lastInstant, "yyyy/m/d h:mm"), date1904), "9999/12/31")
            << date1904;
        EXPECT_EQ(library::normaliseLabelValue(number(lastInstant, "yyyy/m/d"), date1904), "9999/12/31") << date1904;
        EXPECT_EQ(library::cellValueText(number(lastInstant, "yyyy/m/d h:mm"), date1904), "9999/12/31 23:59:59")
            << date1904;
    }
    // Number texts take their own way to a date and need the same upper bound.
    EXPECT_EQ(library::normaliseDataValue(text("2958465.9999999", "yyyy/m/d"), false), "9999/12/31");
    // The parentheses keep the macro from taking the commas in the braces as separators of its
    // arguments.
    EXPECT_EQ(library::parseDateTime(u"2958465.9999999"), (DateTimeValue{9999, 12, 31, 23, 59, 59}));
}

TEST(CellValueNormalisation, LabelFormReadsALogicalValueAsTheNumberForIt)
{
    // True counts as -1 here, not as the 1 the cell holds, so it falls one day before 1899/12/30;
    // False is 0 and falls on that day itself.
    EXPECT_EQ(library::normaliseLabelValue(logical(true, "yyyy/m/d"), false), "1899/12/29");
    EXPECT_EQ(library::normaliseLabelValue(logical(false, "yyyy/m/d"), false), "1899/12/30");
}
