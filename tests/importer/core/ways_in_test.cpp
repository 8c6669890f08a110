// The import sequence behind every way in, without a window: which workbooks it refuses, how it
// names the data form and the archive copy, what the registration answers lead to, and the rule
// of one import at a time.
#include "importer/core/CommandLine.h"
#include "importer/core/WaysIn.h"
#include "tests/importer/core/ways_in_support.h"

#include "library/LibraryPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace encoder {
namespace {

using testing::EncoderWorld;
using testing::TestServices;

TEST(GetFileName, TakesTheLastComponentOfAPath)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann/Sales.xlsx", "Sales.xlsx"}, {"Sales.xlsx", "Sales.xlsx"}, {"/home/ann/forms/", ""}, {"", ""},
        {"/home/a\\b.xlsx", "a\\b.xlsx"}, // a backslash is part of a Linux file name
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileName(c.path), QString(c.expected)) << c.path;
}

TEST(CommandLineWorkbooks, TakesEachArgumentAsOnePathFromTheCurrentFolder)
{
    EXPECT_EQ(commandLineWorkbooks({"Sales.xlsx", "/data/with space.xlsx", "sub/Costs.xlsm", ""}, "/home/ann"),
              QStringList({"/home/ann/Sales.xlsx", "/data/with space.xlsx", "/home/ann/sub/Costs.xlsm", ""}));
}

TEST(WorkbookProblem, AcceptsOnlyReadableXlsxAndXlsmWorkbooks)
{
    EncoderWorld world;
    QDir().mkpath(world.root() + "/folder.xlsx");
    struct Case {
        QString path;
        QString expected;
    };
    const QString legacy = world.userWorkbook("Legacy.xls");
    const QString broken = world.userWorkbook("Broken.xlsx");
    const QString legacyAsXlsx = world.userWorkbook("Legacy.xls", "Legacy.xlsx");
    const auto notAWorkbook = [](const QString& path) {
        return "\"" + path +
               "\" is not an Excel workbook that Tabularix_Encoder can read: please save it as an "
               "Excel workbook (.xlsx or .xlsm) and try again.";
    };
    const Case cases[] = {
        {world.userWorkbook("Sales.xlsx"), ""},
        {world.userWorkbook("Costs.xlsm"), ""},
        {world.userWorkbook("Sales.xlsx", "UPPER.XLSX"), ""},
        {legacy, notAWorkbook(legacy)},
        // Named as a workbook, the file names itself once and says how to save it.
        {broken, notAWorkbook(broken)},
        {legacyAsXlsx, notAWorkbook(legacyAsXlsx)},
        {world.root() + "/Missing.xlsx", "The workbook \"" + world.root() + "/Missing.xlsx\" does not exist."},
        {world.root() + "/folder.xlsx", "\"" + world.root() + "/folder.xlsx\" is not a workbook file."},
        {"", "\"\" does not name a workbook file."},
        {world.root() + "/", "\"" + world.root() + "/\" does not name a workbook file."},
        {world.root() + "/.", "\"" + world.root() + "/.\" does not name a workbook file."},
        {world.root() + "/..", "\"" + world.root() + "/..\" does not name a workbook file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbookProblem(c.path), c.expected) << c.path.toStdString();
}

TEST(MakeArchiveCopy, StoresTheWorkbookUnderTheStampOfItsInstant)
{
    EncoderWorld world;
    const QString source = world.userWorkbook("Sales.xlsx");
    QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27, 640));

    const QString copy = makeArchiveCopy(source, world.location, "Sales.xlsx", instant);

    EXPECT_EQ(copy, world.location + "/ExcelData/Sales.xlsx/(2002-09-05_14-03-27)Sales.xlsx");
    EXPECT_EQ(fileBytes(copy), fileBytes(source));
    EXPECT_EQ(instant, QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27)));
}

TEST(MakeArchiveCopy, GivesASecondImportInTheSameSecondTheNextFreeSecond)
{
    EncoderWorld world;
    const QString first = world.userWorkbook("Sales.xlsx");
    const QString second = world.userWorkbook("Costs.xlsm", "Sales.xlsx", "other");
    QDateTime firstInstant(QDate(2002, 9, 5), QTime(14, 3, 27));
    QDateTime secondInstant = firstInstant;

    makeArchiveCopy(first, world.location, "Sales.xlsx", firstInstant);
    const QString secondCopy = makeArchiveCopy(second, world.location, "Sales.xlsx", secondInstant);

    EXPECT_EQ(world.archiveCopies("Sales.xlsx"),
              QStringList({"(2002-09-05_14-03-27)Sales.xlsx", "(2002-09-05_14-03-28)Sales.xlsx"}));
    EXPECT_EQ(secondInstant, QDateTime(QDate(2002, 9, 5), QTime(14, 3, 28)));
    EXPECT_EQ(fileBytes(world.paths().archiveCopy("Sales.xlsx", firstInstant)), fileBytes(first));
    EXPECT_EQ(fileBytes(secondCopy), fileBytes(second));
}

TEST(MakeArchiveCopy, RemovesWhatAKilledImportLeftInTheFolderAndLeavesOnlyTheCopy)
{
    EncoderWorld world;
    const QString folder = world.paths().archiveFolder("Sales.xlsx");
    QDir().mkpath(folder);
    const QString earlier = folder + "/(2002-09-05_14-03-26)Sales.xlsx";
    writeFile(earlier, "an earlier import's copy");
    writeFile(folder + "/.Sales.xlsx.00c0ffee00c0ffee.part", "half a workbook");
    QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27));

    makeArchiveCopy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx", instant);

    EXPECT_EQ(testing::filesIn(folder),
              QStringList({"(2002-09-05_14-03-26)Sales.xlsx", "(2002-09-05_14-03-27)Sales.xlsx"}));
    EXPECT_EQ(fileBytes(earlier), "an earlier import's copy");
}

TEST(MakeArchiveCopy, FailsWithoutLeavingAnEmptyCopyWhenTheLibraryHasNoExcelData)
{
    EncoderWorld world;
    QDir(world.paths().excelData()).removeRecursively();
    QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27));

    EXPECT_THROW(makeArchiveCopy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx", instant),
                 std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(world.paths().excelData()));
}

// The sequence with stand-ins for the registration windows and for Form1.RWData.
class ImportSequenceTest : public ::testing::Test {
protected:
    struct ImportCall {
        QString archive, fileName;
        QDateTime time;
    };

    ImportSequenceTest()
    {
        module.strDataLocation = world.location;
        world.registerForm(EncoderWorld::sales);
    }

    ImportSequence makeSequence()
    {
        return ImportSequence(
            module, test.services,
            [this](const QString& path) {
                registrations << path;
                if (registrationFinishes)
                    world.registerForm(GetFileName(path));
                return registrationFinishes;
            },
            [this](const QString& archive, const QString& fileName, const QDateTime& time) {
                imports.push_back({archive, fileName, time});
                if (whileImporting)
                    whileImporting();
                return importLands;
            });
    }

    EncoderWorld world;
    TestServices test;
    Module1 module;
    QStringList registrations;
    std::vector<ImportCall> imports;
    bool registrationFinishes = true;
    bool importLands = true;
    std::function<void()> whileImporting;
};

TEST_F(ImportSequenceTest, ImportsTheArchiveCopyOfARegisteredWorkbook)
{
    ImportSequence sequence = makeSequence();
    const QString workbook = world.userWorkbook("Sales.xlsx");

    const ImportResult result = sequence.run(workbook);

    const QString archive = world.location + "/ExcelData/Sales.xlsx/(2024-03-05_14-03-27)Sales.xlsx";
    EXPECT_EQ(result.outcome, ImportOutcome::Landed);
    EXPECT_EQ(result.strArchivePath, archive);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].archive, archive);
    EXPECT_EQ(imports[0].fileName, "Sales.xlsx");
    EXPECT_EQ(imports[0].time, test.clock.now());
    EXPECT_EQ(fileBytes(archive), fileBytes(workbook));
    EXPECT_TRUE(registrations.isEmpty());
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(ImportSequenceTest, NamesAWorkbookWhoseNameDiffersInCaseAsTheCatalogueDoes)
{
    ImportSequence sequence = makeSequence();

    const ImportResult result = sequence.run(world.userWorkbook("Sales.xlsx", "SALES.XLSX"));

    EXPECT_EQ(result.outcome, ImportOutcome::Landed);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].fileName, "Sales.xlsx");
    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{"(2024-03-05_14-03-27)Sales.xlsx"});
}

TEST_F(ImportSequenceTest, AskedToRegisterAndAnsweredNoArchivesAndImportsNothing)
{
    ImportSequence sequence = makeSequence();
    test.dialogs.answer(platform::Answer::No);

    const ImportResult result = sequence.run(world.userWorkbook("Costs.xlsm"));

    EXPECT_EQ(result.outcome, ImportOutcome::Declined);
    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text,
              "The data format have not registered to Tabularix_Encoder yet. Do you want to register it now?");
    EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Question);
    EXPECT_EQ(test.dialogs.shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_TRUE(registrations.isEmpty());
    EXPECT_TRUE(imports.empty());
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
}

TEST_F(ImportSequenceTest, ImportsAfterAFinishedRegistrationOnly)
{
    struct Case {
        bool finished;
        ImportOutcome expected;
        std::size_t importsMade;
    };
    for (const Case c : {Case{true, ImportOutcome::Landed, 1}, Case{false, ImportOutcome::Unfinished, 0}}) {
        EncoderWorld world;
        TestServices test;
        Module1 module;
        module.strDataLocation = world.location;
        std::size_t importsMade = 0;
        ImportSequence sequence(
            module, test.services,
            [&](const QString& path) {
                if (c.finished)
                    world.registerForm(GetFileName(path));
                return c.finished;
            },
            [&](const QString&, const QString&, const QDateTime&) { return ++importsMade > 0; });
        test.dialogs.answer(platform::Answer::Yes);

        const QString workbook = world.userWorkbook("Costs.xlsm");
        EXPECT_EQ(sequence.run(workbook).outcome, c.expected) << "finished " << c.finished;
        EXPECT_EQ(importsMade, c.importsMade) << "finished " << c.finished;
        EXPECT_EQ(world.archiveCopies("Costs.xlsm").size(), c.importsMade) << "finished " << c.finished;
    }
}

TEST_F(ImportSequenceTest, ReportsARolledBackImportAndKeepsItsArchiveCopy)
{
    ImportSequence sequence = makeSequence();
    importLands = false;

    const ImportResult result = sequence.run(world.userWorkbook("Sales.xlsx"));

    EXPECT_EQ(result.outcome, ImportOutcome::Failed);
    EXPECT_TRUE(result.imported());
    EXPECT_TRUE(QFileInfo::exists(result.strArchivePath));
}

TEST_F(ImportSequenceTest, RefusesAnotherImportWhileOneRunsAndKeepsTheFirstOnesNameAndInstant)
{
    ImportSequence sequence = makeSequence();
    test.dialogs.answer(platform::Answer::Ok);
    std::optional<ImportResult> second;
    whileImporting = [&] {
        test.clock.advanceSeconds(5);
        second = sequence.run(world.userWorkbook("Costs.xlsm"));
    };

    const ImportResult first = sequence.run(world.userWorkbook("Sales.xlsx"));

    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, ImportOutcome::Refused);
    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text,
              "Another workbook is being imported now. Please wait until its import has ended and try again.");
    EXPECT_EQ(first.outcome, ImportOutcome::Landed);
    EXPECT_EQ(first.strImportFileName, "Sales.xlsx");
    EXPECT_EQ(first.dtImportTime, QDateTime(QDate(2024, 3, 5), QTime(14, 3, 27)));
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
    EXPECT_FALSE(sequence.running());
}

TEST_F(ImportSequenceTest, RefusesABadWorkbookByNameBeforeAskingAnything)
{
    ImportSequence sequence = makeSequence();
    const QString legacy = world.userWorkbook("Legacy.xls");
    test.dialogs.answer(platform::Answer::Ok);

    const ImportResult result = sequence.run(legacy);

    const QString message = "\"" + legacy +
                            "\" is not an Excel workbook that Tabularix_Encoder can read: please save it as an "
                            "Excel workbook (.xlsx or .xlsm) and try again.";
    EXPECT_EQ(result.outcome, ImportOutcome::Refused);
    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text, message);
    EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_TRUE(imports.empty());
    EXPECT_TRUE(testing::filesIn(world.paths().excelData()).isEmpty());
    EXPECT_TRUE(QDir(world.paths().excelData()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ImportSequenceTest, SaysSoWhenNoDataLibraryIsKnown)
{
    module.strDataLocation.clear();
    ImportSequence sequence = makeSequence();
    test.dialogs.answer(platform::Answer::Ok);

    EXPECT_EQ(sequence.run(world.userWorkbook("Sales.xlsx")).outcome, ImportOutcome::Stopped);

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text, library::noDataLocationMessage());
    EXPECT_TRUE(imports.empty());
}

} // namespace
} // namespace encoder
