// The import sequence behind every way in, without a window: which workbooks it refuses, how it
// names the data form and the archive copy, what the registration answers lead to, and the rule
// of one import at a time.
#include "importer/core/ArchiveCopy.h"
#include "importer/core/CommandLine.h"
#include "importer/core/WaysIn.h"
#include "importer/core/WorkbookImport.h"
#include "tests/importer/core/ways_in_support.h"
#include "tests/support/FileSizeLimit.h"

#include "library/LibraryPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include <sys/inotify.h>
#include <unistd.h>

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

TEST(ArchiveCopy, StoresTheWorkbookUnderTheStampOfItsInstantOnceItIsPublished)
{
    EncoderWorld world;
    const QString source = world.userWorkbook("Sales.xlsx");

    ArchiveCopy copy(source, world.location, "Sales.xlsx", QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27, 640)));

    EXPECT_EQ(copy.path(), world.location + "/ExcelData/Sales.xlsx/(2002-09-05_14-03-27)Sales.xlsx");
    EXPECT_EQ(copy.instant(), QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27)));
    // Until then the stamped name is not there: a killed program leaves only the hidden name.
    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{".(2002-09-05_14-03-27)Sales.xlsx.importing"});
    EXPECT_EQ(fileBytes(copy.stagedPath()), fileBytes(source));

    copy.publish();

    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{"(2002-09-05_14-03-27)Sales.xlsx"});
    EXPECT_EQ(fileBytes(copy.path()), fileBytes(source));
}

TEST(ArchiveCopy, GivesAnotherImportOfTheSameSecondTheNextFreeSecond)
{
    struct Case {
        const char* name;
        bool firstPublished;
    };
    for (const Case c : {Case{"while the first runs", false}, Case{"after the first", true}}) {
        EncoderWorld world;
        const QString first = world.userWorkbook("Sales.xlsx");
        const QString second = world.userWorkbook("Costs.xlsm", "Sales.xlsx", "other");
        const QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27));

        ArchiveCopy firstCopy(first, world.location, "Sales.xlsx", instant);
        if (c.firstPublished)
            firstCopy.publish();
        ArchiveCopy secondCopy(second, world.location, "Sales.xlsx", instant);
        if (!c.firstPublished)
            firstCopy.publish();
        secondCopy.publish();

        EXPECT_EQ(world.archiveCopies("Sales.xlsx"),
                  QStringList({"(2002-09-05_14-03-27)Sales.xlsx", "(2002-09-05_14-03-28)Sales.xlsx"}))
            << c.name;
        EXPECT_EQ(secondCopy.instant(), QDateTime(QDate(2002, 9, 5), QTime(14, 3, 28))) << c.name;
        EXPECT_EQ(fileBytes(firstCopy.path()), fileBytes(first)) << c.name;
        EXPECT_EQ(fileBytes(secondCopy.path()), fileBytes(second)) << c.name;
    }
}

TEST(ArchiveCopy, PassesOverTheSecondOfARecordWhoseCopyIsGone)
{
    EncoderWorld world;
    world.registerForm(EncoderWorld::sales);
    const QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27));
    library::Datafile(world.location, "Sales.xlsx").beginImport(instant).commit();

    ArchiveCopy copy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx", instant);

    EXPECT_EQ(copy.instant(), instant.addSecs(1));
}

// The names that files took in `folder` by a rename, in order, from an inotify watch.
class RenamesIn {
public:
    explicit RenamesIn(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO), 0);
    }
    ~RenamesIn() { ::close(m_fd); }
    QStringList names() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names << QString::fromUtf8(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

TEST(ArchiveCopy, NeverBearsTheHiddenNameOfAStampAlreadyUsed)
{
    // A kill while the copy bore such a name would leave it beside another import's record, which
    // the next start could not tell from this import's own.
    const struct {
        const char* name;
        bool copyThere;
    } cases[] = {{"the stamp's copy and record are there", true}, {"only the stamp's record is there", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderWorld world;
        world.registerForm(EncoderWorld::sales);
        const QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27));
        library::Datafile(world.location, "Sales.xlsx").beginImport(instant).commit();
        const QString folder = world.paths().archiveFolder("Sales.xlsx");
        QDir().mkpath(folder);
        if (c.copyThere)
            writeFile(folder + "/(2002-09-05_14-03-27)Sales.xlsx", "the first import's copy");
        const RenamesIn renames(folder);

        ArchiveCopy copy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx", instant);

        EXPECT_EQ(copy.instant(), instant.addSecs(1));
        EXPECT_EQ(renames.names(), QStringList{".(2002-09-05_14-03-28)Sales.xlsx.importing"});
    }
}

TEST(ArchiveCopy, AHiddenCopyBesideTheCopyOfItsStampIsRemovedAndTheCopyKept)
{
    EncoderWorld world;
    world.registerForm(EncoderWorld::sales);
    const QString folder = world.leaveUnfinishedImports();
    // What an older program, killed while it passed over a used stamp, left.
    writeFile(folder + "/.(2002-09-05_14-03-26)Sales.xlsx.importing", "another import's workbook");
    writeFile(folder + "/(2002-09-05_14-03-26)Sales.xlsx", "the import's own copy");
    library::Datafile(world.location, "Sales.xlsx")
        .beginImport(QDateTime(QDate(2002, 9, 5), QTime(14, 3, 26)))
        .commit();

    settleUnfinishedImports(world.location);

    EXPECT_EQ(world.archiveCopies("Sales.xlsx"),
              QStringList({"(2002-09-05_14-03-26)Sales.xlsx", "(2002-09-05_14-03-27)Sales.xlsx"}));
    EXPECT_EQ(fileBytes(folder + "/(2002-09-05_14-03-26)Sales.xlsx"), "the import's own copy");
}

TEST(ArchiveCopy, RemovesWhatAKilledCopyLeftInTheFolderAndLeavesOnlyTheCopy)
{
    EncoderWorld world;
    const QString folder = world.paths().archiveFolder("Sales.xlsx");
    QDir().mkpath(folder);
    const QString earlier = folder + "/(2002-09-05_14-03-26)Sales.xlsx";
    writeFile(earlier, "an earlier import's copy");
    writeFile(folder + "/.Sales.xlsx.00c0ffee00c0ffee.part", "half a workbook");

    ArchiveCopy copy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx",
                     QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27)));
    copy.publish();

    EXPECT_EQ(testing::filesIn(folder),
              QStringList({"(2002-09-05_14-03-26)Sales.xlsx", "(2002-09-05_14-03-27)Sales.xlsx"}));
    EXPECT_EQ(fileBytes(earlier), "an earlier import's copy");
}

TEST(ArchiveCopy, FailsWithoutLeavingAnEmptyCopyWhenTheLibraryHasNoExcelData)
{
    EncoderWorld world;
    QDir(world.paths().excelData()).removeRecursively();

    EXPECT_THROW(ArchiveCopy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx",
                             QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27))),
                 std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(world.paths().excelData()));
}

// A copy that the disk cannot take is named as it would have been kept: under the stamp of its
// instant, or of the second it would have passed on to.
TEST(ArchiveCopy, ACopyTheDiskCannotTakeIsNamedAsItWouldHaveBeenKept)
{
    struct Case {
        const char* name;
        const char* before; // "", or what holds the instant's second: "copy" or "import" (running)
        const char* kept;
    };
    const Case cases[] = {
        {"its instant free", "", "(2002-09-05_14-03-27)Sales.xlsx"},
        {"its instant's copy there", "copy", "(2002-09-05_14-03-28)Sales.xlsx"},
        {"its instant taken by an import still running", "import", "(2002-09-05_14-03-28)Sales.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderWorld world;
        const QString source = world.userWorkbook("Sales.xlsx");
        const QDateTime instant(QDate(2002, 9, 5), QTime(14, 3, 27, 640));
        std::optional<ArchiveCopy> earlier;
        if (c.before != std::string_view()) {
            earlier.emplace(world.userWorkbook("Sales.xlsx", "Sales.xlsx", "earlier"), world.location, "Sales.xlsx",
                            instant);
            if (c.before == std::string_view("copy"))
                earlier->publish();
        }
        const QStringList before = world.archiveCopies("Sales.xlsx");
        std::string message;
        {
            const FileSizeLimit full(0);
            try {
                ArchiveCopy copy(source, world.location, "Sales.xlsx", instant);
                ADD_FAILURE() << "copied";
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
        }
        EXPECT_EQ(message, "Cannot copy " + source.toStdString() + " to " +
                               (world.paths().archiveFolder("Sales.xlsx") + "/" + c.kept).toStdString() +
                               ": File too large");
        EXPECT_EQ(world.archiveCopies("Sales.xlsx"), before);
    }
}

TEST(ArchiveCopy, AnUnfinishedImportIsSettledByItsRecordAndNothingElseIsTouched)
{
    EncoderWorld world;
    world.registerForm(EncoderWorld::sales);
    // The copy whose record was committed gets its name; the one without goes.
    const QString folder = world.leaveUnfinishedImports();
    const char* const kept[] = {
        "(2002-09-05_14-03-26)Sales.xlsx",            // a finished copy
        ".(2002-09-05_14-03-29)Costs.xlsm.importing", // another form's name
        ".(2002-13-05_14-03-29)Sales.xlsx.importing", // no date
        ".(2002-09-05 14-03-29)Sales.xlsx.importing", // not a stamp
        "(2002-09-05_14-03-29)Sales.xlsx.importing",  // not hidden
        ".(2002-09-05_14-03-29)Sales.xlsx.import",    // not our ending
    };
    for (const char* name : kept)
        writeFile(folder + "/" + name, "keep");

    settleUnfinishedImports(world.location);

    QStringList expected{"(2002-09-05_14-03-27)Sales.xlsx"};
    for (const char* name : kept)
        expected << name;
    expected.sort();
    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), expected);
    EXPECT_EQ(fileBytes(folder + "/(2002-09-05_14-03-27)Sales.xlsx"), "committed");
}

TEST(ArchiveCopy, TheHiddenCopyOfALivingImportIsLeftAlone)
{
    EncoderWorld world;
    ArchiveCopy copy(world.userWorkbook("Sales.xlsx"), world.location, "Sales.xlsx",
                     QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27)));

    settleUnfinishedImports(world.location);

    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{".(2002-09-05_14-03-27)Sales.xlsx.importing"});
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
    QStringList copiesWhileImporting;
    whileImporting = [&] { copiesWhileImporting = world.archiveCopies("Sales.xlsx"); };

    const ImportResult result = sequence.run(workbook);

    const QString folder = world.location + "/ExcelData/Sales.xlsx";
    const QString archive = folder + "/(2024-03-05_14-03-27)Sales.xlsx";
    EXPECT_EQ(result.outcome, ImportOutcome::Landed);
    EXPECT_EQ(result.strArchivePath, archive);
    ASSERT_EQ(imports.size(), 1u);
    // The copy is read under its hidden name and takes its stamped name once the import has ended.
    EXPECT_EQ(imports[0].archive, folder + "/.(2024-03-05_14-03-27)Sales.xlsx.importing");
    EXPECT_EQ(copiesWhileImporting, QStringList{".(2024-03-05_14-03-27)Sales.xlsx.importing"});
    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{"(2024-03-05_14-03-27)Sales.xlsx"});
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

TEST(ImportSequence, AWorkbookNamedWithAnotherCaseOfALetterBeyondAToZLandsInItsDataForm)
{
    const struct {
        const char* registered;
        const char* dropped;
    } cases[] = {{"Über.xlsx", "über.xlsx"}, {"Über.xlsx", "ÜBER.xlsx"}, {"Σύνολο.xlsx", "ΣΎΝΟΛΟ.xlsx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        EncoderWorld world;
        TestServices test;
        Module1 module;
        module.strDataLocation = world.location;
        world.registerForm(c.registered);
        ImportSequence sequence(
            module, test.services, [](const QString&) { return false; },
            [&](const QString& file, const QString& name, const QDateTime& time) {
                return WorkbookImport(world.location, test.dialogs, {}).RWData(file, name, time);
            });

        const ImportResult result = sequence.run(world.userWorkbook("Sales.xlsx", c.dropped));

        EXPECT_EQ(result.outcome, ImportOutcome::Landed);
        EXPECT_EQ(result.strImportFileName, c.registered);
        EXPECT_TRUE(test.dialogs.shown().empty());
        const std::vector<library::ImportRecord> records = world.imports(c.registered);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(world.cells(c.registered), testing::salesCells(records[0].regId));
        EXPECT_EQ(world.archiveCopies(c.registered), QStringList{QString("(2024-03-05_14-03-27)") + c.registered});
    }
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
