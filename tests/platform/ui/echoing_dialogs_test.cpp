// Dialogs that also write what they show to standard error: only while echoing is on, one line per
// dialog, the answer still the inner dialogs' own.
#include "platform/ui/EchoingDialogs.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(EchoingDialogs, WritesEachDialogToStandardErrorOnlyWhileEchoing)
{
    ScriptedDialogs inner;
    inner.answer(Answer::No);
    inner.answer(Answer::Ok);
    inner.answerFolder("/srv/library");
    inner.answer(Answer::Ok);
    EchoingDialogs dialogs(inner, "Tabularix_Encoder");

    dialogs.setEchoing(true);
    ::testing::internal::CaptureStderr();
    const Answer answer = dialogs.message("Register it now?", Icon::Question, Buttons::YesNo);
    dialogs.message("The workbook \"/a.xls\" cannot be read.", Icon::Exclamation, Buttons::Ok);
    dialogs.chooseFolder("Choose folder");
    dialogs.setEchoing(false);
    dialogs.message("Not echoed.", Icon::Information, Buttons::Ok);
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(standardError, "Tabularix_Encoder: Register it now? [Yes/No]\n"
                             "Tabularix_Encoder: The workbook \"/a.xls\" cannot be read.\n"
                             "Tabularix_Encoder: Choose folder\n");
    ASSERT_EQ(inner.shown().size(), 4u);
    EXPECT_EQ(inner.shown()[3].text, "Not echoed.");
    EXPECT_TRUE(inner.allAnswered());
}

} // namespace
