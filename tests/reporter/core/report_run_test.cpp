// The frame of a report run: dispatch, stamp and saved path, run-level and entry-level faults,
// one run at a time, and the saved workbook as a real spreadsheet program reads it.
#include "platform/os/FileCopy.h"
#include "reporter/core/EntryFill.h"
#include "tests/reporter/core/ReportTestSupport.h"
#include "tests/support/HotJournal.h"
#include "tests/support/LibreOffice.h"
#include "tests/support/QtPrinters.h"

#include <sys/stat.h>

namespace reporter::test {
namespace {

// "Read" and "Refer" are the active modes, and they count just in this spelling. With both axes
// active the fill is TableXY. With one active, the other may hold anything, even an unknown word,
// and the active one decides. With neither active, "None" or an empty text on both sides gives
// Plain, while any other word, such as "read", gives no fill.
TEST(AreaFillDispatch, AxisModesChooseTheFill)
{
    const struct {
        const char* x;
        const char* y;
        AreaFill expected;
    } cases[] = {
        {"Read", "Read", AreaFill::TableXY},
        {"Read", "Refer", AreaFill::TableXY},
        {"Refer", "Read", AreaFill::TableXY},
        {"Refer", "Refer", AreaFill::TableXY},
        {"Read", "None", AreaFill::TableX},
        {"Refer", "", AreaFill::TableX},
        {"Refer", "odd", AreaFill::TableX},
        {"None", "Read", AreaFill::TableY},
        {"", "Refer", AreaFill::TableY},
        {"odd", "Refer", AreaFill::TableY},
        {"None", "None", AreaFill::Plain},
        {"None", "", AreaFill::Plain},
        {"", "", AreaFill::Plain},
        {"read", "None", AreaFill::None},
        {"None", "REFER", AreaFill::None},
        {"odd", "odd", AreaFill::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(areaFillFor(c.x, c.y), c.expected) << "X " << c.x << ", Y " << c.y;
}

// Month, day and time parts are padded to two digits, so the stamps sort by time as text. The time
// has hyphens in place of colons, which not every file system allows in a name.
TEST(MakeTimeStamp, IsTheStampPrefixOfTheMoment)
{
    const platform::FixedClock clock(QDateTime(QDate(2005, 2, 1), QTime(9, 5, 7)));
    EXPECT_EQ(MakeTimeStamp(clock), "(2005-02-01_09-05-07)");
}

using ReportRunTest = ReportLibrary;

TEST_F(ReportRunTest, AReportWithoutEntriesSavesTheFormUnderItsStamp)
{
    registerReport("Sales Report.xlsx");
    const RunResult result = runScheduled();
    // Reports lie in a folder named after the form, and the stamp is put directly before the name,
    // without a blank.
    const QString expected = location + "/Reports/Sales Report.xlsx/(2005-06-15_14-03-07)Sales Report.xlsx";
    EXPECT_TRUE(result.saved) << result.failure.toStdString();
    EXPECT_EQ(result.savedReport, expected);
    // The message gives the file name and the folder apart, so the folder is passed in and not
    // shown as part of a path.
    EXPECT_EQ(reportSavedMessage(result.savedReport, request.strReportFolder),
              "Report : (2005-06-15_14-03-07)Sales Report.xlsx is created and saved in " + location +
                  "/Reports/Sales Report.xlsx");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    const auto workbook = saved();
    EXPECT_EQ(workbook->sheetNames(), (std::vector<std::string>{"Plain", "Table"}));
    EXPECT_EQ(value(*workbook, "Plain", "A1"), "Monthly report");
    EXPECT_EQ(value(*workbook, "Table", "B1"), "North");
    // The flag must be down again after a run, or the next one would be refused.
    EXPECT_FALSE(module.blnReportRunning);
}

// The fixed clock gives 14:03:07 to both runs. The second finds that name taken and moves on to
// 14:03:08 instead of replacing the first report, so a stamp can be later than the moment of its
// run.
TEST_F(ReportRunTest, TwoRunsInOneSecondKeepBothReports)
{
    registerReport();
    const RunResult first = runScheduled();
    const RunResult second = runScheduled();
    EXPECT_EQ(first.savedReport, location + "/Reports/Report.xlsx/(2005-06-15_14-03-07)Report.xlsx");
    EXPECT_EQ(second.savedReport, location + "/Reports/Report.xlsx/(2005-06-15_14-03-08)Report.xlsx");
    EXPECT_TRUE(QFile::exists(first.savedReport));
    EXPECT_TRUE(QFile::exists(second.savedReport));
}

// A fault that concerns the whole run must leave no file behind, name no saved report, show a
// single message that holds the cause, and release the run for the next one.
TEST_F(ReportRunTest, RunLevelFaultsSaveNothingAndNameNoReport)
{
    const struct {
        const char* name;
        // Breaks one thing of the registered report. It is handed the fixture, because the request
        // and the files it changes belong to it.
        std::function<void(ReportRunTest&)> spoil;
    } cases[] = {
        {"the report form is missing", [](ReportRunTest& t) { QFile::remove(t.request.strReportFormPath); }},
        {"the report form is no workbook",
         [](ReportRunTest& t) {
             QFile file(t.request.strReportFormPath);
             // An ASSERT in here leaves just the lambda, not the test; the failure is still
             // recorded.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("not a workbook");
         }},
        {"the report is not registered", [](ReportRunTest& t) { t.request.intReportID += 100; }},
        {"the report form is a named pipe",
         [](ReportRunTest& t) {
             // Opening a named pipe for reading normally waits until something writes to it, so
             // the run must see that the form is no regular file before opening it. Otherwise this
             // test would hang instead of failing.
             QFile::remove(t.request.strReportFormPath);
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.request.strReportFormPath).constData(), 0600), 0);
         }},
        {"report.mdb is missing", [](ReportRunTest& t) { QFile::remove(t.location + "/report.mdb"); }},
        {"report.mdb's journal is a named pipe",
         [](ReportRunTest& t) {
             // SQLite looks for a rollback journal beside a database, under its name with
             // "-journal" added. A pipe there could make the run wait even though report.mdb
             // itself is sound.
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.location + "/report.mdb-journal").constData(), 0600), 0);
         }},
        {"no report is chosen", [](ReportRunTest& t) { t.request.strReportFormPath.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Done again for each case, since the one before may have spoiled the form file or the
        // request.
        registerReport();
        c.spoil(*this);
        // Cleared so that the single message counted below belongs to this run.
        messages.shown.clear();
        const RunResult result = runScheduled();
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.failure.isEmpty());
        EXPECT_EQ(result.savedReport, "");
        // Covers half-made reports too: listing a folder that does not exist also gives an empty
        // list.
        EXPECT_TRUE(QDir(location + "/Reports/Report.xlsx").entryList(QDir::Files).isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].contains(result.failure)) << messages.shown[0].toStdString();
        EXPECT_FALSE(module.blnReportRunning);
        // One case deletes the database, and the cases after it need one. A fresh blank copy is
        // enough, as the report is registered again at the top of the loop.
        if (!QFile::exists(location + "/report.mdb"))
            copyWritable(blankTemplate("report.mdb"), location + "/report.mdb");
        // The pipe would make the later cases fail for the wrong reason. Removing a file that is
        // not there does nothing but return false.
        QFile::remove(location + "/report.mdb-journal");
    }
}

// The claim on running is taken when a ReportRun is constructed, before any report is opened, and
// is kept while the object lives.
TEST_F(ReportRunTest, ASecondRunWaitsForTheFirst)
{
    registerReport();
    ReportRun first(module, clock, messages);
    // The constructor that throws must not release the claim of the first run. That the scheduled
    // run below is refused as well shows that it did not. There the same refusal comes back as a
    // result and not as an exception.
    EXPECT_THROW(ReportRun second(module, clock, messages), RunFailure);
    const RunResult refused = runScheduled();
    EXPECT_FALSE(refused.saved);
    EXPECT_TRUE(refused.failure.contains("Another report")) << refused.failure.toStdString();
}

// Each fault sits in an entry of its own and must cost that entry alone: the report is still
// saved, and there is one message for each fault.
TEST_F(ReportRunTest, EntryFaultsSkipOnlyTheirEntry)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    // Listed in order of entry number, which is the order of filling. The check below relies on
    // this when it pairs the messages with the rows by position.
    const struct {
        const char* name;
        DataEntry entry;
        // A piece of text that the message must contain, so that it leads to the cause and not
        // just to the entry.
        const char* cause;
    } faults[] = {
        {"a missing datafile",
         [] {
             auto e = plainEntry(1, "B2");
             e.strDataFrom = "Lost.xlsx";
             return e;
         }(),
         "Lost.xlsx.mdb"},
        {"a data form name that leaves its folder",
         [] {
             // "../Sales.xlsx" is refused for leaving the folder, as a name and not as a missing
             // file: the message must quote it as it was entered.
             auto e = plainEntry(2, "B3");
             e.strDataFrom = "../Sales.xlsx";
             return e;
         }(),
         "../Sales.xlsx"},
        {"a missing worksheet",
         [] {
             auto e = plainEntry(3, "B4");
             e.strWorkSheet = "Gone";
             return e;
         }(),
         "Gone"},
        {"a malformed target cell", plainEntry(4, "B"), "\"B\""},
        {"an empty target cell", plainEntry(5, ""), "\"\""},
        {"a condition string outside the grammar",
         [] {
             // The first part alone would be a valid condition. The whole string must be refused,
             // and the table must still be there at the end.
             auto e = plainEntry(6, "B6");
             e.strQuery = "[Qty] = \"1\"; DROP TABLE [Data]";
             return e;
         }(),
         "DROP TABLE"},
        {"a datafile that is a named pipe",
         [] {
             auto e = plainEntry(8, "B8");
             e.strDataFrom = "Pipe.xlsx";
             return e;
         }(),
         "Pipe.xlsx.mdb: it is not a file"},
        {"a datafile whose journal is a named pipe",
         [] {
             auto e = plainEntry(9, "B9");
             e.strDataFrom = "Piped.xlsx";
             return e;
         }(),
         "Piped.xlsx.mdb-journal beside it is not a file"},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(location + "/Database/Pipe.xlsx.mdb").constData(), 0600), 0);
    // Makes a real datafile, so that the pipe standing in for its journal is the one thing wrong
    // with it.
    datafile("Piped.xlsx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(location + "/Database/Piped.xlsx.mdb-journal").constData(), 0600), 0);
    for (const auto& f : faults)
        addEntry(id, f.entry);
    // The one good entry. Its number lies between those of the faults, so it shows that the run
    // goes on after a fault and that later faults do not undo what was filled.
    addEntry(id, plainEntry(7, "B7"));

    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    // As many messages as faults, so the good entry added none. It stops the test on a mismatch,
    // since the loop below indexes the list.
    ASSERT_EQ(messages.shown.size(), std::size(faults)) << messages.shown.join('\n').toStdString();
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        const QString& shown = messages.shown[static_cast<qsizetype>(i)];
        // The blank after the number keeps "1" from also matching a number such as 10.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Data entry %1 ").arg(faults[i].entry.intDataNo)))
            << faults[i].name << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(faults[i].cause)))
            << faults[i].name << ": " << shown.toStdString();
    }
    EXPECT_FALSE(QFile::exists(location + "/Database/Lost.xlsx.mdb")); // never made by opening it
    const auto workbook = saved();
    EXPECT_EQ(value(*workbook, "Plain", "B7"), "5");
    platform::Database data = datafile("Sales.xlsx");
    // Preparing this needs the table to exist, and the step needs a row in it.
    EXPECT_TRUE(data.prepare("SELECT 1 FROM [Data]").step()); // the hostile string changed nothing
}

// A chart sheet is found by its name like any other sheet but has no cells, so the fault arises
// when the target is looked up and not because the sheet is missing.
TEST_F(ReportRunTest, AnEntryOnAChartSheetIsSkippedAndTheRestOfTheReportSaved)
{
    const std::int64_t id = registerReport("Report.xlsx", reportFormFixture("ChartSheetForm.xlsx"));
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    DataEntry onChart = plainEntry(1, "B2");
    onChart.strWorkSheet = "chart"; // matched without regard to case, as every sheet name
    addEntry(id, onChart);
    addEntry(id, plainEntry(2, "B3"));

    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    ASSERT_EQ(messages.shown.size(), 1);
    // The whole text is compared. It gives the sheet name as the entry spells it.
    EXPECT_EQ(messages.shown[0].toStdString(),
              "Data entry 1 (worksheet \"chart\") of Report.xlsx was not filled: The sheet \"chart\" is a chart "
              "sheet, which holds no cells.");
    EXPECT_EQ(value(*saved(), "Plain", "B3"), "5");
}

TEST_F(ReportRunTest, AnEntryOnASheetThatCannotBeWrittenIsSkippedAndTheRestOfTheReportSaved)
{
    // Sheets of fixtures/make_fixtures.py: Rows and Cells hold rows or cells out of order; Wide and
    // Wide Formulas are parts in UTF-16, Wide Formulas' A1 holding =Plain!B2*10 with its old result.
    const std::int64_t id = registerReport("Report.xlsx", reportFormFixture("OddSheetsForm.xlsx"));
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    // Refused and writable sheets alternate, so the test shows that a refusal stops neither the
    // next entry nor the saving.
    const struct {
        const char* sheet;
        const char* target;
        const char* refusal; // empty: the entry is filled
    } cases[] = {
        {"Rows", "B5", "sheet \"Rows\": its rows are not in order, so cells cannot be written into it"},
        {"Plain", "B2", ""},
        {"Cells", "B5", "sheet \"Cells\": the cells of its row 2 are not in order, so cells cannot be written into it"},
        {"Wide", "B2", ""},
    };
    std::int64_t dataNo = 0;
    for (const auto& c : cases) {
        // Counts the entries from 1, so "Rows" is entry 1 and "Cells" is entry 3.
        DataEntry entry = plainEntry(++dataNo, c.target);
        entry.strWorkSheet = c.sheet;
        addEntry(id, entry);
    }

    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    std::vector<std::pair<QString, QString>> refusals; // the start and the end of each message
    // Started again so that the second pass over the table gives the rows the same numbers as the
    // first.
    dataNo = 0;
    for (const auto& c : cases) {
        ++dataNo;
        if (*c.refusal)
            refusals.emplace_back(QStringLiteral("Data entry %1 (worksheet \"%2\") of Report.xlsx was not filled: ")
                                      .arg(dataNo)
                                      .arg(c.sheet),
                                  QString::fromUtf8(c.refusal));
    }
    ASSERT_EQ(messages.shown.size(), static_cast<qsizetype>(refusals.size()))
        << messages.shown.join('\n').toStdString();
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const QString& shown = messages.shown[static_cast<qsizetype>(i)];
        // The start names the entry and the end gives the reason. What stands between them is left
        // open.
        EXPECT_TRUE(shown.startsWith(refusals[i].first) && shown.endsWith(refusals[i].second)) << shown.toStdString();
    }
    const auto workbook = saved();
    EXPECT_EQ(value(*workbook, "Plain", "B2"), "5");
    EXPECT_EQ(value(*workbook, "Wide", "B2"), "5");
    // The refused sheets must be saved without a trace of the attempt.
    EXPECT_EQ(value(*workbook, "Rows", "B5"), "");
    EXPECT_EQ(value(*workbook, "Cells", "B5"), "");
    // The old result of a formula over a written cell is gone: every reader calculates it afresh.
    EXPECT_EQ(workbook->sheet("Wide Formulas").cell(1, 1).kind, platform::CellKind::Empty);

    // What comes before this point is checked on any machine. Without LibreOffice the test ends
    // here as skipped and not as failed.
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const auto sheets = sheetsAsCsv(soffice, lastSaved(), m_dir.path());
    using Lines = std::vector<std::string>;
    EXPECT_EQ(sheets.at("Plain"), (Lines{"Plain,", ",5"}));
    // Both refused sheets still open in LibreOffice and show the contents they had in the form.
    EXPECT_EQ(sheets.at("Rows"), (Lines{"", "second", "third"}));
    EXPECT_EQ(sheets.at("Cells"), (Lines{",,", "left,,right"}));
    EXPECT_EQ(sheets.at("Wide"), (Lines{"Wide,,", ",5,10"}));
    // 5 in Plain!B2 times 10. A reader that kept the old stored result would show another number.
    EXPECT_EQ(sheets.at("Wide Formulas"), (Lines{"50"}));
}

// An import that was cut off inside its transaction leaves a journal beside the datafile. SQLite
// rolls the file back from it when it is next opened, so the run must be able to open the datafile
// in a way that lets this happen.
TEST_F(ReportRunTest, ADatafileThatAKilledImportLeftIsReadAtItsCommittedState)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    DataEntry total = plainEntry(1, "B2");
    total.strDataFunction = "SUM";
    addEntry(id, total);
    // The unfinished import has 3000 Qty rows, each a 1 padded with zeros to 300 characters. If
    // they were read, the sum would be 3005 and not 5. last_insert_rowid() ties them to the new
    // row in ControlTable, so they would count as a proper import.
    leaveHotJournal(library::toPath(location + "/Database/Sales.xlsx.mdb"),
                    "INSERT INTO [ControlTable] ([Date/Time]) VALUES ('2005/06/02 10:00:00');"
                    "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 3000) "
                    "INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data]) "
                    "SELECT 1, last_insert_rowid(), 'Qty', 1, printf('%0300d', 1) FROM k");

    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    // Recovery is silent: the leftover is neither a fault of the entry nor worth a message.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "5");
    platform::Database data = datafile("Sales.xlsx");
    // The import's own row must be gone too, not just its values, since both were written in the
    // one transaction.
    EXPECT_FALSE(data.prepare("SELECT 1 FROM [ControlTable] WHERE [Date/Time] = '2005/06/02 10:00:00'").step());
}

// A save clears the report folder of leftovers, and the difficulty is to tell an abandoned file
// from one that is still being written. The files below stand for both kinds, and for a file that
// is not the program's to remove.
TEST_F(ReportRunTest, ASaveRemovesTheTemporariesOfKilledSavesButNotOfSavesUnderWay)
{
    registerReport();
    const QString folder = request.strReportFolder;
    // The run would make this folder itself, but the leftovers have to be in it first.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString killed = folder + "/.Report.xlsx.0123456789abcdef.part";
    // Opened and closed at once: the file exists, but nothing holds it any longer, which marks it
    // as abandoned.
    QFile(killed).open(QIODevice::WriteOnly);
    // Has to outlive the run below, because its temporary file is spared for being still in use.
    const platform::StagedFile underWay(library::toPath(folder), "Report.xlsx"); // another process's save

    // What saves of earlier versions left, unlocked: kept while it may still be written, removed once
    // it is old; an empty file under a report's name with it.
    const QString earlierFresh = folder + "/.(2005-06-15_14-03-06)Report.xlsx.saving-84512";
    const QString earlierOld = folder + "/.(2005-06-15_14-03-05)Report.xlsx.saving-73121";
    // The name of the old temporary with a further suffix. It must go along with that file.
    const QString earlierLibzip = earlierOld + ".a1B2c3";
    const QString emptyReport = folder + "/(2005-06-15_14-03-05)Report.xlsx";
    // As old and as empty as the one above, but its name does not end as a report's does, so it
    // must stay.
    const QString emptyOther = folder + "/(2005-06-15_14-03-05)Report.xlsx.txt";
    for (const QString& file : {earlierFresh, earlierOld, earlierLibzip, emptyReport, emptyOther}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        // Sets the file a day back, while it is still open, as setFileTime requires. The one left
        // fresh differs from its neighbour in age, and that decides what happens to it.
        if (file != earlierFresh)
            made.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }

    ASSERT_TRUE(runScheduled().saved);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(underWay.temporaryPath()));
    EXPECT_TRUE(QFile::exists(earlierFresh));
    EXPECT_FALSE(QFile::exists(earlierOld));
    EXPECT_FALSE(QFile::exists(earlierLibzip));
    // QDir::Files without QDir::Hidden passes over names that begin with a dot, so the temporaries
    // are checked one by one above and this list shows the visible files. The empty report is gone
    // from it and the new one is there.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"(2005-06-15_14-03-05)Report.xlsx.txt", "(2005-06-15_14-03-07)Report.xlsx"}));
}

// "read" in lower case is not a mode, and it is not "None" either, so no fill is chosen. The entry
// is passed over without a message, and the report is saved as usual.
TEST_F(ReportRunTest, AxisModesOutsideTheTableFillNothing)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    DataEntry lowerCase = plainEntry(1, "F5");
    lowerCase.strParaX_ReadRefer = "read";
    addEntry(id, lowerCase);
    ASSERT_TRUE(runScheduled().saved);
    EXPECT_EQ(value(*saved(), "Plain", "F5"), "template");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Entries are filled by their number and not in the order they were added: Qty writes 5 as entry
// 1, then Price writes 2.5 over it as entry 2.
TEST_F(ReportRunTest, AnEntryFilledLaterOverwritesSharedCells)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5"), cell("Price", "2.5")});
    addEntry(id, plainEntry(2, "B2", "Price"));
    addEntry(id, plainEntry(1, "B2", "Qty"));
    ASSERT_TRUE(runScheduled().saved);
    EXPECT_EQ(value(*saved(), "Plain", "B2"), "2.5");
}

TEST_F(ReportRunTest, AScheduledRunRefusedDuringAManualOneLeavesTheManualRunsReportAlone)
{
    registerReport("Sales.xlsx");
    // A copy, because the next registration puts the other report into request, which the
    // scheduled run then uses.
    const ReportRequest manual = request;
    registerReport("Costs.xlsx");

    ReportRun run(module, clock, messages);
    // From here the manual run is under way, opened but neither filled nor saved, so the scheduled
    // one falls in the middle of it.
    run.open(manual);
    const RunResult scheduled = runScheduled(); // Costs.xlsx, while Sales.xlsx runs
    EXPECT_FALSE(scheduled.saved);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("The report Costs.xlsx was not made: "))
        << messages.shown[0].toStdString();
    // The manual run must go on as if nothing had happened. Its report, its folder and its claim
    // on running are its own, and the refused request must not have replaced them.
    run.fillEntries();
    const QString path = run.save();
    EXPECT_EQ(QFileInfo(path).path(), location + "/Reports/Sales.xlsx");
    EXPECT_TRUE(path.endsWith(")Sales.xlsx")) << path.toStdString();
    // The refusal comes before anything is made on disk, so the other report has not even a
    // folder.
    EXPECT_FALSE(QDir(location + "/Reports/Costs.xlsx").exists());
}

// A manual run goes through open, a change to the loaded entries, fillEntries and save. The change
// applies to this run alone, because the entries are loaded into memory by open and not written
// back.
TEST_F(ReportRunTest, ManualRunChangesPeriodsWithoutTouchingTheDefinition)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5", "2005/06/14")});
    addImport("Sales.xlsx", "2005/06/02 10:00:00", {cell("Qty", "7", "2005/05/01")});
    DataEntry e = plainEntry(1, "B2");
    e.strDataFunction = "SUM";
    e.strDateQuery_Data = "-Parameter_X1-Day";
    e.strDateQuery_Period = "last 7 days";
    addEntry(id, e);

    ReportRun run(module, clock, messages);
    run.open(request);
    ASSERT_EQ(run.entries().size(), 1u);
    // With the stored "last 7 days", 2005/06/08 to 06/15, just the 5 labelled 06/14 would count.
    // The wider range takes in the 7 labelled 05/01 as well: 5 + 7 = 12.
    run.entries()[0].strDateQuery_Period = "specific date=2005/05/01:2005/06/30";
    run.fillEntries();
    const QString path = run.save();
    EXPECT_EQ(value(*platform::Workbook::open(library::toPath(path)), "Plain", "B2"), "12");

    platform::Database report = reportDb();
    // Read from the database again, not from the run's entries, to see what the definition really
    // holds.
    platform::Statement stored = report.prepare("SELECT [DateQuery_Period] FROM [DataArea]");
    ASSERT_TRUE(stored.step());
    EXPECT_EQ(stored.text(0), "last 7 days");
}

TEST_F(ReportRunTest, LibreOfficeReadsTheSavedReportWithTheFormsOtherParts)
{
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    addImport("Sales.xlsx", "2005/06/02 10:00:00", {cell("Qty", "7")});
    DataEntry area = plainEntry(1, "B2");
    // Four cells for two values: B2 and B3 are filled, and B4 and B5 stay empty.
    area.strTargetArea_to = "B5";
    addEntry(id, area);
    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();

    const std::vector<std::string> lines = firstSheetAsCsv(soffice, result.savedReport, m_dir.path());
    ASSERT_GE(lines.size(), 5u);
    // Lines count from 0 and rows from 1, so lines[0] is row 1. The texts here come from the form
    // and must have survived the save.
    EXPECT_EQ(lines[0], "Monthly report,,,,kept,");
    EXPECT_EQ(lines[1], ",5,,,12,"); // the template's SUM over the filled cells, calculated again
    EXPECT_EQ(lines[2], ",7,,,,");
    // Row 5 with F5, which no entry touches.
    EXPECT_EQ(lines[4], ",,,,,template");
}

// Labels read from the data are written first, and the values are then looked up by those labels.
// A label has to be found again whatever format its cell has and even if its text had to change on
// the way.
TEST_F(ReportRunTest, LibreOfficeReadsTheValuesFoundUnderReadLabels)
{
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // AxisForm.xlsx: label cells formatted as dates (C, G), as dates with times (E) and as times (I),
    // 0 beside each; the tables Months (B7:D8, header Jan, Feb, Mar) and Quarter (F7:I8, header
    // Jan, Feb, Mar, Apr), 0 under each header.
    addAxisImports();
    const std::int64_t id = registerReport("Axes.xlsx", reportFormFixture("AxisForm.xlsx"));
    // The flag is false for labels going down a column and true for labels going along a row.
    // Stamped and Mixed are each filled in both directions, so the value has to follow its label
    // and not its position.
    for (const DataEntry& e : {readAxisEntry(1, "Stamped", false, "C2", "C4", "ASC", "D2"),
                               readAxisEntry(2, "Stamped", false, "E2", "E4", "DESC", "F2"),
                               readAxisEntry(3, "Mixed", false, "G2", "G4", "ASC", "H2"),
                               readAxisEntry(4, "Mixed", false, "I2", "I4", "DESC", "J2"),
                               readAxisEntry(5, "Sold", true, "B7", "D7", "DESC", "B8"),
                               readAxisEntry(6, "Sold", true, "F7", "H7", "ASC", "F8")})
        addEntry(id, e);
    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    const std::vector<std::string> lines = firstSheetAsCsv(soffice, result.savedReport, m_dir.path());
    ASSERT_GE(lines.size(), 8u);
    // The same stamp shows in the format of its cell: in column C without a time where there is
    // none, in column E with one. Mixed goes from number to text to truth value, 12, abc, True,
    // and the descending column turns this round.
    EXPECT_EQ(lines[1], ",,2005/06/01 10:30:00,5,2005/06/03 00:00,9,12,11,True,13");
    EXPECT_EQ(lines[2], ",,2005/06/02,7,2005/06/02 00:00,7,abc,17,abc,17");
    EXPECT_EQ(lines[3], ",,2005/06/03,9,2005/06/01 10:30:00,5,True,13,12,11");
    // Column names in a table must differ. Quarter already has "Apr" in I7, outside the three
    // labels written, so the new "Apr" in F7 becomes "Apr2". In Months the whole header is
    // replaced, and no name clashes.
    EXPECT_EQ(lines[6], ",Mar,Feb,Apr,,Apr2,Feb,Mar,Apr,");
    // The 3 under "Apr2" was found by the label "Apr", so the lookup goes by the label as it was
    // read and not by the changed header. I8 keeps its 0, although the header above it says "Apr".
    EXPECT_EQ(lines[7], ",5,2,3,,3,2,5,0,");
}

} // namespace
} // namespace reporter::test
