#pragma once
// Scripted dialogs whose unexpected dialogs fail the running test with the dialog's text; the code
// under test then gets a harmless answer and goes on.
//     ScriptedDialogsForTest dialogs;
//     dialogs.answer(platform::Answer::Yes);
//     ... run the code ...
//     EXPECT_EQ(dialogs.shown().at(0).text, "...");
//     EXPECT_TRUE(dialogs.allAnswered());
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

class ScriptedDialogsForTest : public platform::ScriptedDialogs {
public:
    ScriptedDialogsForTest()
        : platform::ScriptedDialogs([](const QString& description) { ADD_FAILURE() << description.toStdString(); })
    {
    }
};
