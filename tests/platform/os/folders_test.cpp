/*
 * Checks where a program finds its resources, settings and temporary folders, and which folders
 * count as private. The tests build folders below a temporary one, point environment variables at
 * them, and then ask a Folders object made after the variables were set. Many run a table of
 * cases, each in a folder of its own so that one case never sees another's files. The settings
 * tests go on after the first answer: the folder is moved, replaced or removed, and later calls
 * must still lead to the folder first opened and never to the one now at its path.
 */
#include "platform/os/Folders.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using platform::Folders;
using platform::isPrivateFolder;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
public:
    // Passing nullopt removes the variable, which is not the same as setting it to an empty value.
    // A variable may be set many times in a test, as the tables do.
    void set(const char* name, const std::optional<QString>& value)
    {
        // Only the first call for a name saves the value. Without this check a second call would
        // save the test's own value, and the destructor would put that back.
        if (!m_saved.contains(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    // Runs when the fixture goes, so the old values return also after a failed ASSERT has left the
    // test early.
    ~Environment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    // Kept as raw bytes, so a value goes back without passing through a text conversion; nullopt
    // stands for a variable that was not set.
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// Uses lstat, so a link is judged by itself and not by what it leads to. The result holds the
// permission bits with the set-id and sticky bits, and is 0 for a path that is not there.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// The mode is set by chmod after the folder is made, so the umask cannot take bits away and a
// folder already there gets the mode too. Parents made on the way keep their default mode. The
// path is returned so that calls can be nested.
QString makeFolder(const QString& path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

void touch(const QString& path)
{
    QFile file(path);
    // Opening for writing is enough to make the file; it is closed when the object goes out of
    // scope.
    file.open(QIODevice::WriteOnly);
}

class FoldersTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new folder for each case of a table.
    QString caseFolder() { return makeFolder(path("case" + QString::number(++m_cases)), 0755); }
    // Counted up before use, so the first folder is case1.
    int m_cases = 0;
    QTemporaryDir m_dir;
    // Declared last and so destroyed first: the variables have their old values back before the
    // folder they point into is removed.
    Environment m_environment;
};

TEST_F(FoldersTest, ResourcesComeFromTheOverrideTheExecutablesFolderOrShare)
{
    struct Case {
        const char* name;
        const char* overrideFolder;   // nullptr: not set
        const char* besideExecutable; // a file made in the executable's folder, or nullptr
        const char* expected;         // relative to the test's folder
    };
    // The expected folders other than prefix/bin are never made, so resources() has to name its
    // answer without asking that it exist. From prefix/bin, the installed place is
    // ../share/tabularix.
    const Case cases[] = {
        {"the override wins", "elsewhere/res", "forms.mdb", "elsewhere/res"},
        {"the build tree holds forms.mdb beside the program", nullptr, "forms.mdb", "prefix/bin"},
        {"the build tree holds report.mdb beside the program", nullptr, "report.mdb", "prefix/bin"},
        {"an installed program looks in share/tabularix", nullptr, nullptr, "prefix/share/tabularix"},
        {"other files beside the program do not count", nullptr, "data.mdb", "prefix/share/tabularix"},
        {"an empty override counts as not set", "", "forms.mdb", "prefix/bin"},
    };
    for (const Case& c : cases) {
        const QDir dir(caseFolder());
        const QString executable = makeFolder(dir.filePath("prefix/bin"), 0755);
        if (c.besideExecutable)
            touch(executable + '/' + c.besideExecutable);
        std::optional<QString> overrideFolder;
        // Three outcomes: nullptr leaves the variable unset, "" sets it to an empty value, and
        // other text becomes a path below the case's folder.
        if (c.overrideFolder)
            overrideFolder = *c.overrideFolder ? dir.filePath(c.overrideFolder) : QString();
        m_environment.set("TABULARIX_RESOURCES", overrideFolder);
        EXPECT_EQ(Folders("Tabularix_Encoder", executable).resources(), dir.filePath(c.expected)) << c.name;
    }
}

TEST_F(FoldersTest, SettingsComeFromTheOverrideOrTheConfigFolderAndAreMade)
{
    struct Case {
        const char* name;
        const char* overrideFolder;
        const char* expected;
    };
    const Case cases[] = {
        {"the override wins", "custom/settings", "custom/settings"},
        {"else the program's folder in the config folder", nullptr, "config/Tabularix_Reporter"},
    };
    for (const Case& c : cases) {
        const QDir dir(caseFolder());
        // Set in both cases, so the first one shows that the override goes before the config
        // folder.
        m_environment.set("XDG_CONFIG_HOME", dir.filePath("config"));
        m_environment.set("TABULARIX_SETTINGS",
                          c.overrideFolder ? std::optional(dir.filePath(c.overrideFolder)) : std::nullopt);
        const QString settings = Folders("Tabularix_Reporter").settings();
        EXPECT_EQ(settings, dir.filePath(c.expected)) << c.name;
        // Nothing made this folder beforehand, so it exists only because settings() made it.
        EXPECT_TRUE(QFileInfo(settings).isDir()) << c.name;
    }
}

// The system follows a link before it takes the ".." after it: with sl leading to deep/a,
// "sl/../x" is deep/x, while ".." taken as text would make it x, another folder or none.
TEST_F(FoldersTest, EachVariableGivenThroughALinkAndDotDotNamesTheFolderTheSystemOpens)
{
    struct Case {
        const char* name;
        const char* variable;
        const char* value;    // below the case's folder, which holds deep/a and the link sl to it
        const char* made;     // a folder made before the start, or nullptr
        bool resources;       // resources() rather than settings()
        const char* expected; // below the case's folder
    };
    const Case cases[] = {
        {"a settings folder made where the system opens it", "TABULARIX_SETTINGS", "sl/../settings", nullptr, false,
         "deep/settings"},
        {"a settings folder that is there", "TABULARIX_SETTINGS", "sl/../settings", "deep/settings", false,
         "deep/settings"},
        {"the config folder", "XDG_CONFIG_HOME", "sl/../config", nullptr, false, "deep/config/Tabularix_Reporter"},
        {"the resources folder", "TABULARIX_RESOURCES", "sl/../resources", "deep/resources", true, "deep/resources"},
    };
    for (const Case& c : cases) {
        // The answer is compared as text with a path in which links are resolved, so the case's
        // folder must be free of links itself, also when the system's temporary folder is reached
        // through one.
        const QString folder = QDir(caseFolder()).canonicalPath();
        const QDir dir(folder);
        makeFolder(dir.filePath("deep/a"), 0755);
        ASSERT_TRUE(QFile::link(dir.filePath("deep/a"), dir.filePath("sl")));
        // A decoy. For "sl/../settings" the system goes to deep/a, up to deep and on to
        // deep/settings, while the text shortens to this folder. It must still be empty at the
        // end.
        makeFolder(dir.filePath("settings"), 0700); // where ".." taken as text would lead
        if (c.made)
            makeFolder(dir.filePath(c.made), 0755);
        // The settings override goes before the config folder, so it is cleared first for the
        // config case to take effect. The case's own variable is set last and thus replaces either
        // default.
        m_environment.set("TABULARIX_SETTINGS", std::nullopt);
        m_environment.set("XDG_CONFIG_HOME", dir.filePath("config"));
        m_environment.set(c.variable, dir.filePath(c.value));
        const Folders folders("Tabularix_Reporter", dir.filePath("bin"));
        EXPECT_EQ(c.resources ? folders.resources() : folders.settings(), dir.filePath(c.expected)) << c.name;
        EXPECT_TRUE(QFileInfo(dir.filePath(c.expected)).isDir()) << c.name;
        EXPECT_TRUE(QDir(dir.filePath("settings")).isEmpty()) << c.name;
    }
}

// A program works in the settings folder it opened at its start for as long as it runs: what becomes
// of the path meanwhile never makes it read or write another folder.
TEST_F(FoldersTest, TheSettingsFolderOpenedAtTheFirstCallStaysTheOneUsed)
{
    struct Case {
        const char* name;
        const char* given; // the settings path, below the case's folder, which holds S and the link L to it
        std::function<void(const QDir&)> meanwhile;
        const char* expected; // where the folder first opened is then, or nullptr when it is gone
    };
    // Makes the folder a wrong implementation would fall into: one that looks like the settings
    // folder and can be written.
    const auto copyToS2 = [](const QDir& dir) {
        makeFolder(dir.filePath("S2"), 0700);
        touch(dir.filePath("S2/TYRP.ini"));
    };
    const Case cases[] = {
        {"nothing changed", "L", [](const QDir&) {}, "S"},
        {"the link given pointed at a copy", "L",
         [&](const QDir& dir) {
             copyToS2(dir);
             // Removing a link takes only the link away; S and its content stay.
             ASSERT_TRUE(QFile::remove(dir.filePath("L")));
             ASSERT_TRUE(QFile::link(dir.filePath("S2"), dir.filePath("L")));
         },
         "S"},
        {"the folder replaced by a link to a copy", "L",
         [&](const QDir& dir) {
             copyToS2(dir);
             // A rename leaves the folder the same one under another name, so the program is
             // expected to follow it to "S aside".
             ASSERT_TRUE(QDir(dir).rename("S", "S aside"));
             ASSERT_TRUE(QFile::link(dir.filePath("S2"), dir.filePath("S")));
         },
         "S aside"},
        {"the folder given replaced by a copy", "S",
         [&](const QDir& dir) {
             ASSERT_TRUE(QDir(dir).rename("S", "S aside"));
             makeFolder(dir.filePath("S"), 0700);
         },
         "S aside"},
        {"the folder removed and a link to a copy put in its place", "S",
         [&](const QDir& dir) {
             copyToS2(dir);
             // No file can be made in a removed folder, even by one who still holds it open. The
             // write below must therefore fail, not end up in S2 through the new link.
             ASSERT_TRUE(QDir(dir.filePath("S")).removeRecursively());
             ASSERT_TRUE(QFile::link(dir.filePath("S2"), dir.filePath("S")));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        const QString folder = QDir(caseFolder()).canonicalPath();
        const QDir dir(folder);
        makeFolder(dir.filePath("S"), 0700);
        ASSERT_TRUE(QFile::link(dir.filePath("S"), dir.filePath("L")));
        m_environment.set("TABULARIX_SETTINGS", dir.filePath(c.given));
        const Folders folders("Tabularix_Reporter");
        // This first call opens the folder and has to come before the change. The answer has the
        // link resolved: given L, it is S.
        EXPECT_EQ(folders.settings(), dir.filePath("S")) << c.name;
        // An ASSERT inside the lambda ends only the lambda; this wrapper ends the test too, so
        // nothing is checked against a half-made setup.
        ASSERT_NO_FATAL_FAILURE(c.meanwhile(dir)) << c.name;

        // The copy is made after the change, so it must share the folder already opened. Opening
        // the path anew would lead it to the replacement.
        const Folders copy = folders;
        QFile kept(copy.settings() + "/ExaminedMinute.txt");
        EXPECT_EQ(kept.open(QIODevice::WriteOnly), c.expected != nullptr) << c.name;
        kept.close();
        if (c.expected) {
            EXPECT_EQ(folders.settings(), dir.filePath(c.expected)) << c.name;
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(c.expected) + "/ExaminedMinute.txt")) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("S2/ExaminedMinute.txt"))) << c.name;
        // The path given by the user is kept apart from the folder in use, and changes neither
        // with the link resolved nor with the folder moved.
        EXPECT_EQ(folders.settingsPath(), dir.filePath(c.given)) << c.name << ": the path as given";
    }
}

// Once the settings folder is removed, the program reaches it only through the descriptor it holds; a
// message names it, and what lies in it, by the path it had, also when another folder took that path.
TEST_F(FoldersTest, APathIntoARemovedSettingsFolderIsShownByThePathTheFolderHad)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a folder put in its place" : "removed");
        const QString settings = QDir(caseFolder()).canonicalPath() + "/S";
        makeFolder(settings, 0700);
        m_environment.set("TABULARIX_SETTINGS", settings);
        const Folders folders("Tabularix_Reporter");
        // While the folder is in place its path is an ordinary one, which shownPath gives back as
        // it is.
        EXPECT_EQ(platform::shownPath(folders.settings() + "/TYRP.ini"), settings + "/TYRP.ini") << "not removed";

        ASSERT_TRUE(QDir(settings).removeRecursively());
        if (replaced)
            makeFolder(settings, 0700);
        // Makes sure the checks below have something to translate: even with a new folder at the
        // old path, settings() must not answer with that path.
        ASSERT_NE(folders.settings(), settings);
        EXPECT_EQ(platform::shownPath(folders.settings()), settings);
        EXPECT_EQ(platform::shownPath(folders.settings() + "/TYRP.ini"), settings + "/TYRP.ini");
    }
    // A path that has nothing to do with a removed settings folder passes through unchanged.
    EXPECT_EQ(platform::shownPath("/srv/settings/TYRP.ini"), "/srv/settings/TYRP.ini");
}

TEST_F(FoldersTest, TheRuntimeFolderIsUsedWhenItIsPrivate)
{
    m_environment.set("XDG_RUNTIME_DIR", makeFolder(path("run"), 0700));
    // A usable fallback is on offer as well, so the answer shows that the runtime folder is
    // preferred.
    m_environment.set("TMPDIR", makeFolder(path("tmp"), 0755));
    EXPECT_EQ(Folders("Tabularix_Encoder").temporary(), path("run"));
}

TEST_F(FoldersTest, AFolderOfOurOwnUnderTheTempFolderIsMadeWhenTheRuntimeFolderWillNotDo)
{
    struct Case {
        const char* name;
        std::optional<mode_t> runtime; // nullopt: XDG_RUNTIME_DIR not set
    };
    const Case cases[] = {
        {"no runtime folder", std::nullopt},
        {"a runtime folder open to others", 0755},
    };
    for (const Case& c : cases) {
        const QDir dir(caseFolder());
        m_environment.set("XDG_RUNTIME_DIR",
                          c.runtime ? std::optional(makeFolder(dir.filePath("run"), *c.runtime)) : std::nullopt);
        // Writable by everyone with the sticky bit, as a shared temp folder usually is, so a
        // private folder has to be made inside it.
        m_environment.set("TMPDIR", makeFolder(dir.filePath("tmp"), 01777));
        // The name ends in the effective user's number: for user 1000 it is tabularix-1000, so
        // users of one temp folder do not collide.
        const QString expected = dir.filePath("tmp/tabularix-") + QString::number(::geteuid());
        EXPECT_EQ(Folders("Tabularix_Encoder").temporary(), expected) << c.name;
        EXPECT_EQ(modeOf(expected), mode_t{0700}) << c.name;
        // A second object meets the folder the first one made and must accept it, not fail because
        // the name is taken.
        EXPECT_EQ(Folders("Tabularix_Encoder").temporary(), expected) << c.name << ": found again";
    }
}

TEST_F(FoldersTest, AnUnsafeFolderUnderTheTempFolderIsRefused)
{
    m_environment.set("XDG_RUNTIME_DIR", std::nullopt);
    m_environment.set("TMPDIR", makeFolder(path("tmp"), 01777));
    const QString ours = path("tmp/tabularix-") + QString::number(::geteuid());

    // The name is already taken by a folder others can enter. The call has to throw, neither using
    // the folder nor choosing another place.
    makeFolder(ours, 0755);
    EXPECT_THROW(Folders("Tabularix_Encoder").temporary(), std::runtime_error) << "open to others";

    // QFile::link does not replace what is there, so the name has to be freed first.
    QDir(ours).removeRecursively();
    // The link leads to a folder of our own with mode 0700, so being a link is the only ground for
    // refusing it.
    ASSERT_TRUE(QFile::link(makeFolder(path("planted"), 0700), ours));
    EXPECT_THROW(Folders("Tabularix_Encoder").temporary(), std::runtime_error) << "a link";
}

TEST_F(FoldersTest, APrivateFolderIsARealFolderOfOurOwnClosedToOthers)
{
    struct Case {
        const char* name;
        std::function<QString(const QString&)> make; // makes the thing at the path, returns the path to test
        bool expected;
    };
    // Modes 0710 and 0702 each give others a single bit, so one bit for the group or for everyone
    // else is enough to fail.
    const Case cases[] = {
        {"mode 0700", [](const QString& p) { return makeFolder(p, 0700); }, true},
        {"mode 0700 named with a trailing slash", [](const QString& p) { return makeFolder(p, 0700) + '/'; }, true},
        {"mode 0755", [](const QString& p) { return makeFolder(p, 0755); }, false},
        {"mode 0710", [](const QString& p) { return makeFolder(p, 0710); }, false},
        {"mode 0702", [](const QString& p) { return makeFolder(p, 0702); }, false},
        {"a link to a 0700 folder",
         [](const QString& p) {
             QFile::link(makeFolder(p + "-real", 0700), p);
             return p;
         },
         false},
        {"a link to a 0700 folder named with a trailing slash",
         [](const QString& p) {
             // With a slash at the end the system follows the link even in lstat, so the path
             // taken as given would look like the real folder behind it.
             QFile::link(makeFolder(p + "-real", 0700), p);
             return p + '/';
         },
         false},
        {"a file",
         [](const QString& p) {
             // Ours and closed to others, so it fails only for not being a folder.
             touch(p);
             ::chmod(QFile::encodeName(p).constData(), 0600);
             return p;
         },
         false},
        {"missing", [](const QString& p) { return p; }, false},
        {"no name", [](const QString&) { return QString(); }, false},
    };
    for (const Case& c : cases) {
        const QDir dir(caseFolder());
        EXPECT_EQ(isPrivateFolder(c.make(dir.filePath("folder"))), c.expected) << c.name;
    }
}

TEST_F(FoldersTest, AFolderOfAnotherUserIsNotPrivate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // Mode 0700 leaves the owner as the only thing that can make the answer false.
    const QString folder = makeFolder(path("theirs"), 0700);
    // The test runs as user 0 here, so this number belongs to someone else.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    EXPECT_FALSE(isPrivateFolder(folder));
}

} // namespace
