#pragma once
// The build installed with `cmake --install` into a folder of the test's own, and a user of their own
// who has never run the programs: home, desktop, settings and runtime folders, and no variable that
// points a program at its resources or settings. While the object lives this process plays the same
// user, so that windows driven in the test find the same folders as the installed executables.
// The test's build defines TABULARIX_BUILD_DIR and TABULARIX_CMAKE_COMMAND.
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FreshUser.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class InstalledPrograms {
public:
    // Installs the build and makes the user's folders; call it with ASSERT_NO_FATAL_FAILURE.
    void install()
    {
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        ASSERT_NO_FATAL_FAILURE(makeFreshUser(root));
        ASSERT_TRUE(root.mkpath("data"));

        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TABULARIX_CMAKE_COMMAND),
                      {"--install", QStringLiteral(TABULARIX_BUILD_DIR), "--prefix", path("prefix")});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

        m_environment.set("HOME", path("home"));
        m_environment.set("XDG_CONFIG_HOME", path("config"));
        m_environment.set("XDG_RUNTIME_DIR", path("runtime"));
        for (const char* name :
             {"XDG_DESKTOP_DIR", "TABULARIX_RESOURCES", "TABULARIX_SETTINGS", "TABULARIX_TIMER_INTERVAL"})
            m_environment.unset(name);
    }

    // A path below the test's folder: "home", "config", "runtime", "data", "prefix" and what the test adds.
    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    QString program(const QString& name) const { return path("prefix/bin/" + name); }
    QString programFolder() const { return path("prefix/bin"); }
    QString resources() const { return path("prefix/share/tabularix"); }

    // The environment of the user's own session: nothing of the test's or the build's.
    QProcessEnvironment userEnvironment() const { return freshUserEnvironment(QDir(m_root.path())); }

    // Runs an installed program until it ends by itself; a program that waits for an answer that no
    // one gives is stopped and fails the step.
    void runToEnd(const QString& name, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(userEnvironment());
        process.setWorkingDirectory(path("home"));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(name), arguments);
        ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            FAIL() << name.toStdString() << " did not end by itself: " << process.readAll().toStdString();
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }

private:
    QTemporaryDir m_root;
    EnvironmentOverride m_environment;
};
