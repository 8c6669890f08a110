#include "reporter/core/SettingsMigration.h"

#include "reporter/core/PWDEncrypt.h"
#include "reporter/core/SettingsValues.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reporter {
namespace {

class SettingsMigrationTest : public ::testing::Test {
protected:
    void SetUp() override { ini.CreateIniTemplate(); }
    void old(const char* name, const QByteArray& bytes) { writeFile(dir.path() + '/' + name, bytes); }
    bool gone(const char* name) const { return !QFileInfo::exists(dir.path() + '/' + name); }
    void migrate() { MigrateOldSettings(dir.path(), ini, module); }

    QTemporaryDir dir;
    iniEdit ini{dir.path()};
    Module1 module;
};

TEST_F(SettingsMigrationTest, WithoutOlderFilesTheSettingsFileStaysAsItWas)
{
    migrate();
    EXPECT_EQ(fileBytes(ini.path()), iniEdit::blankTemplate());
}

TEST_F(SettingsMigrationTest, EachOlderFileIsFoldedInAndDeleted)
{
    old("cpct.ini", "Every week\r\n03:00\r\nMon\r\n\r\n");
    old("smtp.ini", "\"mail.example.org, relay\",example.org,reports@example.org\r\n");
    old("RAS.ini", "True\r\noffice\r\nclerk\r\n" + PWDEncrypt::EncodePassword("dial", 3).toUtf8() + "\r\n");
    old("hide.ini", "Hide\r\n");

    migrate();

    const struct {
        const char* section;
        const char* key;
        QString expected;
    } keys[] = {
        {"cpct", "Freq", "Every week"},
        {"cpct", "Time", "03:00"},
        {"cpct", "Day", "Mon"},
        {"cpct", "Date", ""},
        {"smtp", "SMTPServer", "mail.example.org, relay"},
        {"smtp", "Domain", "example.org"},
        {"smtp", "From", "reports@example.org"},
        {"ras", "RAS", "True"},
        {"ras", "RASEntry", "office"},
        {"ras", "RASUserName", "clerk"},
        {"ras", "RASPassWord", PWDEncrypt::EncodePassword("dial", 3)},
        {"Hide", "HideRet", "Hide"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(ini.ReadIni(k.section, k.key), k.expected) << k.section << " " << k.key;
    // One section each: the keys went into the blank file's sections.
    EXPECT_EQ(fileBytes(ini.path()).count("[Hide]"), 1);
    EXPECT_EQ(fileBytes(ini.path()).count("[hide]"), 0);
    EXPECT_EQ(module.settings.strCpctFreq, "Every week");
    EXPECT_EQ(module.settings.strSmtpServer, "mail.example.org, relay");
    EXPECT_EQ(module.settings.strRasEntry, "office");
    EXPECT_TRUE(gone("cpct.ini") && gone("smtp.ini") && gone("RAS.ini") && gone("hide.ini"));

    // The start-up then decodes the migrated password.
    readDialUp(ini, module.settings);
    EXPECT_EQ(module.settings.strRasPassWord, "dial");
    EXPECT_TRUE(module.settings.blnUseRas);
}

TEST_F(SettingsMigrationTest, ItemsAFileLacksReadAsEmpty)
{
    ASSERT_TRUE(ini.WriteIni("smtp", "Domain", "old.example.org"));
    old("smtp.ini", "mail.example.org\r\n");
    migrate();
    EXPECT_EQ(ini.ReadIni("smtp", "SMTPServer"), "mail.example.org");
    EXPECT_EQ(ini.ReadIni("smtp", "Domain"), "");
    EXPECT_EQ(ini.ReadIni("smtp", "From"), "");
    EXPECT_TRUE(gone("smtp.ini"));
}

TEST_F(SettingsMigrationTest, AFileWhoseValuesCannotBeStoredIsKept)
{
    old("hide.ini", "Hide\r\n");
    // A settings "file" that is a folder can be neither read nor written, whoever runs the test.
    ASSERT_TRUE(QFile::remove(ini.path()));
    ASSERT_TRUE(QDir().mkdir(ini.path()));
    migrate();
    EXPECT_FALSE(gone("hide.ini"));
    EXPECT_EQ(ini.ReadIni("hide", "HideRet"), "");
}

} // namespace
} // namespace reporter
