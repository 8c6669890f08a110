#pragma once
// Work done as a user for whom a file or folder without permissions cannot be read. Root reads and
// enters everything whatever the modes, and the tests may run as root (as they do in CI).
#include "tests/support/FileContents.h"

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `work` as a user who cannot read what its modes keep from it, and returns what it returned.
// When the tests run as root, `work` runs in a child process that has dropped to the user nobody,
// after `folder` (the test's own) and all it holds have been given to that user; the child touches
// only what that user may, and hands its outcome back through a file. Nothing when no such user can
// be had. Call it with modes already set: root still gives the folder away whatever they are.
inline std::optional<QString> asUserWhoCannotReadEverything(const QString& folder, const std::function<QString()>& work)
{
    if (::geteuid() != 0)
        return work();
    constexpr uid_t nobody = 65534;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    ::lchown(QFile::encodeName(folder).constData(), nobody, nobody);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), nobody, nobody);
    const QString outcome = folder + "/outcome.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(77);
        // Whatever `work` does, the child ends here: it must not go on with the parent's tests.
        QString done;
        try {
            done = work();
        } catch (const std::exception& error) {
            done = QStringLiteral("(unexpected exception) ") + QString::fromUtf8(error.what());
        } catch (...) {
            done = QStringLiteral("(unexpected exception)");
        }
        QFile out(outcome);
        const bool written = out.open(QIODevice::WriteOnly) && out.write(done.toUtf8()) >= 0 && out.flush();
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged work ended with " << status;
    return QString::fromUtf8(fileBytes(outcome));
}

// The rows of a table of cases, some of which need a user who cannot read everything: each runs as
// it needs, and the rows that could not be tried are remembered, for the test to say so at its end:
//     if (rows.untried()) GTEST_SKIP() << RowsAsTheirUser::untriedReason;
class RowsAsTheirUser {
public:
    static constexpr char untriedReason[] =
        "The tests run as root and cannot become the user nobody, so the unreadable files and folders were not tried.";

    // What `work` returned, run as a user who cannot read everything when `unreadable`; nothing when
    // the row could not be tried.
    std::optional<QString> run(bool unreadable, const QString& folder, const std::function<QString()>& work)
    {
        if (!unreadable)
            return work();
        std::optional<QString> done = asUserWhoCannotReadEverything(folder, work);
        m_untried = m_untried || !done;
        return done;
    }
    bool untried() const { return m_untried; }

private:
    bool m_untried = false;
};

// Opens every folder below `root`, and `root` itself, to its owner again, whatever modes a test gave
// them, so that the test's folder can be removed and the next case made in it.
inline void reopenFolders(const QString& root)
{
    ::chmod(QFile::encodeName(root).constData(), 0700);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0700);
}
