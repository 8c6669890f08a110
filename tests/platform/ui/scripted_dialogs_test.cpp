#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;
using ::testing::HasSubstr;

namespace {

// Scripted dialogs that collect what goes to the failure handler instead of failing.
struct Recorded {
    std::vector<std::string> failures;
    ScriptedDialogs dialogs{[this](const QString& description) { failures.push_back(description.toStdString()); }};
};

TEST(ScriptedDialogs, RecordsEveryDialogAndAnswersFromTheQueueInOrder)
{
    Recorded r;
    r.dialogs.answer(Answer::Yes);
    r.dialogs.answerFolder("/srv/library");
    r.dialogs.answerFile("/home/u/form.xlsx");
    r.dialogs.answerPrompt("Sales", true);
    r.dialogs.answer(Answer::Ok);

    EXPECT_EQ(r.dialogs.message("Replace the library?", Icon::Exclamation, Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(r.dialogs.chooseFolder("Choose folder"), "/srv/library");
    EXPECT_EQ(r.dialogs.chooseFile("Open", "Workbooks (*.xlsx *.xlsm)"), "/home/u/form.xlsx");
    bool ok = false;
    EXPECT_EQ(r.dialogs.prompt("Name of the report", "Reports", "New", &ok), "Sales");
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.dialogs.message("Done.", Icon::Information, Buttons::Ok, "Tabularix_Encoder"), Answer::Ok);

    EXPECT_TRUE(r.failures.empty());
    EXPECT_TRUE(r.dialogs.allAnswered());
    const std::vector<ShownDialog>& shown = r.dialogs.shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].kind, DialogKind::Message);
    EXPECT_EQ(shown[0].text, "Replace the library?");
    EXPECT_EQ(shown[0].icon, Icon::Exclamation);
    EXPECT_EQ(shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[1].kind, DialogKind::Folder);
    EXPECT_EQ(shown[1].title, "Choose folder");
    EXPECT_EQ(shown[2].kind, DialogKind::File);
    EXPECT_EQ(shown[2].title, "Open");
    EXPECT_EQ(shown[2].filter, "Workbooks (*.xlsx *.xlsm)");
    EXPECT_EQ(shown[3].kind, DialogKind::Prompt);
    EXPECT_EQ(shown[3].text, "Name of the report");
    EXPECT_EQ(shown[3].title, "Reports");
    EXPECT_EQ(shown[3].initial, "New");
    EXPECT_EQ(shown[4].icon, Icon::Information);
    EXPECT_EQ(shown[4].title, "Tabularix_Encoder");
}

TEST(ScriptedDialogs, ACancelledPromptGivesAnEmptyTextAndNotOk)
{
    Recorded r;
    r.dialogs.answerPrompt("typed, then cancelled", false);
    bool ok = true;
    EXPECT_EQ(r.dialogs.prompt("Name", "", "", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.failures.empty());
}

TEST(ScriptedDialogs, AllAnsweredIsFalseWhileAnAnswerWaits)
{
    Recorded r;
    r.dialogs.answer(Answer::Ok);
    r.dialogs.answerFolder("");
    r.dialogs.message("One", Icon::None, Buttons::Ok);
    EXPECT_FALSE(r.dialogs.allAnswered());
    EXPECT_EQ(r.dialogs.chooseFolder("Choose folder"), "");
    EXPECT_TRUE(r.dialogs.allAnswered());
}

// An unexpected dialog reaches the handler with its text, and the code under test gets an answer
// that does nothing.
struct UnexpectedCase {
    const char* name;
    std::function<void(ScriptedDialogs&)> queue;
    std::function<QString(ScriptedDialogs&)> call; // the answer, as text
    std::string textInFailure;
    QString harmlessAnswer;
};

TEST(ScriptedDialogs, AnUnexpectedDialogGoesToTheHandlerWithItsText)
{
    const UnexpectedCase cases[] = {
        {"a message box with nothing queued", [](ScriptedDialogs&) {},
         [](ScriptedDialogs& d) {
             return toString(d.message("Please choose a file.", Icon::Exclamation, Buttons::Ok));
         },
         "Please choose a file.", "Ok"},
        {"a Yes/No box with nothing queued answers No", [](ScriptedDialogs&) {},
         [](ScriptedDialogs& d) { return toString(d.message("Delete it?", Icon::Question, Buttons::YesNo)); },
         "Delete it?", "No"},
        {"a message box when a folder is queued", [](ScriptedDialogs& d) { d.answerFolder("/tmp"); },
         [](ScriptedDialogs& d) { return toString(d.message("Go on?", Icon::None, Buttons::OkCancel)); }, "Go on?",
         "Cancel"},
        {"an answer that is not a button of the box", [](ScriptedDialogs& d) { d.answer(Answer::Ok); },
         [](ScriptedDialogs& d) { return toString(d.message("Replace?", Icon::Exclamation, Buttons::YesNoCancel)); },
         "Replace?", "Cancel"},
        {"a folder chooser when a message answer is queued", [](ScriptedDialogs& d) { d.answer(Answer::Yes); },
         [](ScriptedDialogs& d) { return d.chooseFolder("Choose folder"); }, "Choose folder", ""},
        {"a file chooser with nothing queued", [](ScriptedDialogs&) {},
         [](ScriptedDialogs& d) { return d.chooseFile("Open report form", "*.xlsx"); }, "Open report form", ""},
        {"a prompt when a file is queued", [](ScriptedDialogs& d) { d.answerFile("/tmp/a.xlsx"); },
         [](ScriptedDialogs& d) { return d.prompt("Report name", "", "", nullptr); }, "Report name", ""},
    };
    for (const UnexpectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r;
        c.queue(r.dialogs);
        EXPECT_EQ(c.call(r.dialogs), c.harmlessAnswer);
        ASSERT_EQ(r.failures.size(), 1u);
        EXPECT_THAT(r.failures[0], HasSubstr(c.textInFailure));
        EXPECT_EQ(r.dialogs.shown().size(), 1u);
    }
}

TEST(ScriptedDialogs, AnAnswerOfTheWrongKindStaysQueued)
{
    Recorded r;
    r.dialogs.answerFile("/tmp/a.xlsx");
    r.dialogs.chooseFolder("Choose folder");
    EXPECT_FALSE(r.dialogs.allAnswered());
    EXPECT_EQ(r.dialogs.chooseFile("Open", "*.xlsx"), "/tmp/a.xlsx");
    EXPECT_EQ(r.failures.size(), 1u);
}

TEST(ScriptedDialogs, AnUnexpectedPromptIsNotConfirmed)
{
    Recorded r;
    bool ok = true;
    EXPECT_EQ(r.dialogs.prompt("Report name", "", "Sales", &ok), "");
    EXPECT_FALSE(ok);
}

TEST(ScriptedDialogsDeathTest, TheDefaultHandlerPrintsTheTextAndAborts)
{
    ScriptedDialogs dialogs;
    EXPECT_DEATH(dialogs.message("Nobody expects this box.", Icon::None, Buttons::Ok), "Nobody expects this box\\.");
}

TEST(ScriptedDialogsForTest, AnUnexpectedDialogFailsTheTestWithItsText)
{
    ScriptedDialogsForTest dialogs;
    EXPECT_NONFATAL_FAILURE(dialogs.message("Please specify Data library location.", Icon::Information, Buttons::Ok),
                            "Please specify Data library location.");
}

} // namespace
