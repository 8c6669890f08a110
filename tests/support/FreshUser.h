#pragma once
// A user who has never run the programs, whose folders lie in a test's own folder `root`: a home with
// a desktop, a settings folder ("config") and a runtime folder of the user's own (mode 0700, as the
// programs require of it).
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

// Makes the user's folders; call it with ASSERT_NO_FATAL_FAILURE.
inline void makeFreshUser(const QDir& root)
{
    for (const char* folder : {"home/Desktop", "config", "runtime"})
        ASSERT_TRUE(root.mkpath(folder));
    ASSERT_TRUE(
        QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The environment of the user's own session: nothing of the test's or the build's.
inline QProcessEnvironment freshUserEnvironment(const QDir& root)
{
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("LANG", "C.UTF-8");
    environment.insert("HOME", root.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}
