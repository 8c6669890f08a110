// Zipping one file or folder and moving the zip, as the backup and the mail attachment do, with the
// real archiver libraries; and the busy flag that keeps two zips apart.
#include "reporter/automation/MdlArchive.h"

#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/reporter/automation/RecordingArchivers.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ZipAndMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(path("tmp"));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    reporter::ArchiveTools tools() { return {m_dialogs, path("tmp")}; }

    QTemporaryDir m_dir;
    ScriptedDialogsForTest m_dialogs;
};

TEST_F(ZipAndMoveTest, AReportZipsInPlaceUnderItsNameWithoutExtension)
{
    struct Case {
        QString file;
        QString zip;
    };
    const Case cases[] = {
        {"(2024-05-01_03-00-07)Sales.xlsx", "(2024-05-01_03-00-07)Sales.zip"},
        {"Übersicht März 2024.xlsm", "Übersicht März 2024.zip"},
        {"(2024-05-01_03-00-07)Sales.2024.xlsx", "(2024-05-01_03-00-07)Sales.2024.zip"}, // a dot in the name
    };
    for (const Case& c : cases) {
        writeFile(path("Reports/Sales/" + c.file), "workbook bytes");
        const QString folder = path("Reports/Sales/");
        const QString zip = reporter::ZipAndMove(c.file, folder, folder, tools());
        EXPECT_EQ(zip, folder + c.zip);
        EXPECT_EQ(platform::listArchive(zip), QStringList{c.file});
        QString listing;
        ASSERT_EQ(runUnzip({"-l", zip}, &listing), 0);
        EXPECT_TRUE(listing.contains(c.file)) << listing.toStdString();
    }
    // The folder holds each workbook and its zip, nothing else.
    EXPECT_EQ(QDir(path("Reports/Sales")).entryList(QDir::Files).size(), 2 * std::ssize(cases));
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(ZipAndMoveTest, AZipForAnotherFolderIsMovedThereAndReplacesAnOlderOne)
{
    writeFile(path("Shared/Tabularix_Data/forms.mdb"), "catalogue");
    writeFile(path("Backup/Tabularix_Data.zip"), "an older zip");
    const QString zip = reporter::ZipAndMove("Tabularix_Data", path("Shared/"), path("Backup"), tools());
    EXPECT_EQ(zip, path("Backup/Tabularix_Data.zip"));
    EXPECT_EQ(platform::verifyZip(zip), (QStringList{"Tabularix_Data/", "Tabularix_Data/forms.mdb"}));
    EXPECT_FALSE(QFile::exists(path("Shared/Tabularix_Data.zip")));
}

TEST_F(ZipAndMoveTest, AZipThatWasNotMadeFailsAfterTheWrappersBoxAndLeavesNothing)
{
    m_dialogs.answer(platform::Answer::Ok);
    writeFile(path("Backup/Tabularix_Data.zip"), "an older zip");
    EXPECT_THROW(reporter::ZipAndMove("Missing", path("Shared/"), path("Backup/"), tools()), reporter::ZipError);
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "Failed to compress file. Error Code:0x8002");
    EXPECT_EQ(fileBytes(path("Backup/Tabularix_Data.zip")), "an older zip");
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
}

TEST_F(ZipAndMoveTest, TheItemGoesToTheWrapperQuotedWhenItHoldsABlank)
{
    struct Case {
        QString item;
        QString list;
    };
    const Case cases[] = {{"Sales report.xlsx", "\"Sales report.xlsx\"\r\n\r\n"}, {"Sales.xlsx", "Sales.xlsx\r\n\r\n"}};
    for (const Case& c : cases) {
        RecordingArchivers libraries;
        reporter::ArchiveTools recording{m_dialogs, path("tmp"), &libraries};
        EXPECT_THROW(reporter::ZipAndMove(c.item, path("r/"), path("r/"), recording),
                     reporter::ZipError); // no zip made
        EXPECT_EQ(libraries.listFiles, QStringList{c.list});
        ASSERT_EQ(libraries.calls.size(), 1u);
        EXPECT_TRUE(libraries.calls[0].line.startsWith("-r  ")) << libraries.calls[0].line.toStdString();
    }
}

TEST(ArcBusyGuard, WaitsForTheHolderInTheEventLoopAndClearsOnEveryPath)
{
    bool blnArcBusy = false;
    try {
        reporter::ArcBusyGuard guard(blnArcBusy);
        EXPECT_TRUE(blnArcBusy);
        throw std::runtime_error("a failed zip");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(blnArcBusy);

    // Another caller holds the flag and lets it go from the event loop.
    blnArcBusy = true;
    bool released = false;
    QTimer::singleShot(0, [&] {
        released = true;
        blnArcBusy = false;
    });
    {
        reporter::ArcBusyGuard guard(blnArcBusy);
        EXPECT_TRUE(released);
        EXPECT_TRUE(blnArcBusy);
    }
    EXPECT_FALSE(blnArcBusy);
}

} // namespace
