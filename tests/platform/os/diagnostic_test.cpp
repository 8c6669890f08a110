// The one diagnostic line: control characters escaped so that a stored name can neither break a
// line of standard error nor hide part of a message.
#include "platform/os/Diagnostic.h"

#include <gtest/gtest.h>

using platform::escapedControls;

TEST(EscapedControls, ShowControlCharactersAndNulsAsEscapes)
{
    const struct {
        const char* name;
        QString text;
        bool keepLineBreaks;
        QString expected;
    } cases[] = {
        {"plain text stays", "Report (2024)Sales.xlsx", false, "Report (2024)Sales.xlsx"},
        {"a NUL", QString("a") + QChar(0) + "b", false, "a\\0b"},
        {"line breaks and tabs", "a\nb\r\nc\td", false, "a\\nb\\r\\nc\\td"},
        {"an escape and a C1 control", QString("\x1b[31mred") + QChar(0x85), false, "\\x1b[31mred\\x85"},
        {"DEL", QString("a") + QChar(0x7f), false, "a\\x7f"},
        {"a window keeps line breaks and tabs", "a\nb\tc\rd", true, "a\nb\tc\\rd"},
        {"letters beyond ASCII stay", QString::fromUtf8("Umsätze €"), false, QString::fromUtf8("Umsätze €")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedControls(c.text, c.keepLineBreaks), c.expected) << c.name;
}

TEST(WriteDiagnostic, WritesTheProgramsNameAndTheWholeTextOnOneLine)
{
    ::testing::internal::CaptureStderr();
    platform::writeDiagnostic("Tabularix_Reporter", "first\nsecond");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tabularix_Reporter: first\\nsecond\n");
}
