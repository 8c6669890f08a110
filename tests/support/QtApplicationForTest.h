#pragma once
// Include in a test that builds widgets: one QApplication lives from the start of the test run to its
// end. It goes before main() returns; one left to the destruction of static objects crashes at exit.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Widget tests need no display, also when a test program is run by hand; they run on the
        // test screens (TestScreens.h).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TABULARIX_SOURCE_DIR "/tests/support/screens.json");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[10] = "tabularix";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// GoogleTest owns the environment; one per test program, however many files include this header.
inline ::testing::Environment* const qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
