/*
 * Checks path resolution against real folders and symbolic links, built afresh in a temporary
 * folder for each test. The tables hold paths below that folder, and the loops put its root in
 * front before calling. The current-folder test instead hands over relative paths, so it depends
 * on the working folder it sets.
 */
#include "platform/os/SystemPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// {root}/office holds the library at lib/Tabularix_Data and an old copy at Tabularix_Data; ln
// leads to the library, gone leads nowhere, file is a file.
class SystemPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The temporary folder may itself lie behind a link; resolved here, the root compares
        // equal to the resolved paths the tests expect.
        root = QDir(m_dir.path()).canonicalPath();
        ASSERT_TRUE(QDir().mkpath(root + "/office/lib/Tabularix_Data/Reports"));
        // This copy exists so that ".." cut as text lands on a real folder, not a missing one.
        ASSERT_TRUE(QDir().mkpath(root + "/office/Tabularix_Data/Reports"));
        link(root + "/office/lib/Tabularix_Data", "office/ln");
        link(root + "/office/nowhere/Tabularix_Data", "office/gone");
        // The target is read from the link's own folder, so it leads to office/lib.
        link("lib", "office/relative");
        QFile file(root + "/office/file");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A failure ends only this helper, but it is fatal for the test, whose body then does not run.
    void link(const QString& target, const QString& name) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root + u'/' + name).constData()),
                  0);
    }

    QTemporaryDir m_dir;
    QString root;
};

TEST_F(SystemPathTest, APathIsResolvedAsTheSystemOpensItAndWhatCannotBeResolvedIsKeptAsWritten)
{
    // For example, ln leads to office/lib/Tabularix_Data, so "ln/.." is office/lib; cut as text it
    // would be office, and the old copy would be found.
    const struct {
        const char* name;
        QString path;
        QString expected; // below {root}
    } cases[] = {
        {"a plain folder", "/office/lib/Tabularix_Data", "/office/lib/Tabularix_Data"},
        {"\"..\" after a link is taken from where the link leads", "/office/ln/../Tabularix_Data",
         "/office/lib/Tabularix_Data"},
        {"a relative link", "/office/relative/Tabularix_Data", "/office/lib/Tabularix_Data"},
        {"\".\" parts and doubled and trailing separators", "/office//./ln/", "/office/lib/Tabularix_Data"},
        {"a missing entry is kept", "/office/ln/../Tabularix_Data/Old/x.xlsx", "/office/lib/Tabularix_Data/Old/x.xlsx"},
        {"\"..\" after a missing folder is kept", "/office/ln/Old/../Reports",
         "/office/lib/Tabularix_Data/Old/../Reports"},
        {"\"..\" after a link that leads nowhere is kept", "/office/gone/../Tabularix_Data",
         "/office/gone/../Tabularix_Data"},
        {"\"..\" after a file is kept", "/office/file/../Tabularix_Data", "/office/file/../Tabularix_Data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::systemPath(root + c.path).toStdString(), (root + c.expected).toStdString()) << c.name;
    // A null string equals an empty one, so either answer passes.
    EXPECT_EQ(platform::systemPath(QString()), QString());
}

TEST_F(SystemPathTest, ARelativePathIsTakenFromTheCurrentFolder)
{
    // The current folder belongs to the whole process, so it is put back for later tests.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/office/ln"));
    EXPECT_EQ(platform::systemPath("../Tabularix_Data/Reports").toStdString(),
              (root + "/office/lib/Tabularix_Data/Reports").toStdString());
    // Here "." and spare separators go, but ".." stays, since dropping "x/.." as text could be
    // wrong if x were a link.
    EXPECT_EQ(platform::absolutePath("./Reports//x/../y/").toStdString(),
              (QDir::currentPath() + "/Reports/x/../y").toStdString());
    QDir::setCurrent(previous);
}

TEST_F(SystemPathTest, AFolderIsWithinItselfAndItsFoldersWhicheverWayTheyAreNamed)
{
    // Comparing text alone would fail two rows: the old copy would count as inside, and so would
    // "Tabularix_Data_old", which begins with the outer path.
    const struct {
        const char* name;
        QString inner;
        QString outer;
        bool within;
    } cases[] = {
        {"itself through a link and \"..\"", "/office/ln/../Tabularix_Data", "/office/lib/Tabularix_Data", true},
        {"a folder inside it", "/office/ln/Reports", "/office/lib/Tabularix_Data", true},
        {"a missing folder inside it", "/office/ln/New/Reports", "/office/lib/Tabularix_Data", true},
        {"the old copy where the text leads", "/office/Tabularix_Data/Reports", "/office/ln/../Tabularix_Data", false},
        {"a name that only begins like it", "/office/lib/Tabularix_Data_old", "/office/lib/Tabularix_Data", false},
        {"its parent", "/office/lib", "/office/ln", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isWithin(root + c.inner, root + c.outer), c.within) << c.name;
}

} // namespace
