// The import of a filled-in workbook into its data form's datafile. The workbook fixtures are made
// by fixtures/import/make_fixtures.py (its docstring shows the cells); each test registers a data form
// with the data areas it needs in a fresh library.
#include "importer/core/WorkbookImport.h"

#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using library::DataArea;
using library::Parameter;

const QString fixture = QStringLiteral(TABULARIX_SOURCE_DIR "/tests/importer/fixtures/import/import.xlsx");
const QString resources = QStringLiteral(TABULARIX_RESOURCE_DIR);
const QString formName = QStringLiteral("Sales.xlsx");
const QDateTime importTime(QDate(2024, 3, 5), QTime(14, 7, 9));

// One label block of an area definition: the parameter, its first and its last cell ("" for none).
struct Block {
    Parameter parameter;
    const char* from;
    const char* to;
};

std::optional<QString> field(const char* text)
{
    return text && *text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// A data area named "Value", number `dataNo`; a null pointer leaves a field Null.
DataArea area(const char* sheet, const char* from, const char* to, std::vector<Block> blocks = {}, int dataNo = 1)
{
    DataArea definition;
    definition.dataNo = dataNo;
    definition.dataName = QStringLiteral("Value");
    definition.dataAreaWs = field(sheet);
    definition.dataAreaFrom = field(from);
    definition.dataAreaTo = field(to);
    for (const Block& block : blocks) {
        definition.parameter(block.parameter).name = QStringLiteral("Label");
        definition.parameter(block.parameter).from = field(block.from);
        definition.parameter(block.parameter).to = field(block.to);
    }
    return definition;
}

// A fresh data library holding the catalogue and one data form's datafile.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_location = m_dir.path() + "/Tabularix_Data";
        ASSERT_TRUE(QDir().mkpath(m_location + "/Database"));
        platform::copyFile(library::toPath(resources + "/forms.mdb"), library::toPath(m_location + "/forms.mdb"));
        library::Datafile(m_location, formName).createFromTemplate(resources);
    }

    // Registers the data form dated `when` with `areas` (numbered in their order unless they say).
    std::int64_t registerForm(std::vector<DataArea> areas, const QDateTime& when = importTime.addDays(-1))
    {
        const library::FormsCatalogue catalogue(m_location);
        const std::int64_t id = catalogue.addRegistration(formName, when);
        for (DataArea& definition : areas)
            definition.formId = id;
        catalogue.addDataAreas(areas);
        return id;
    }

    bool import(const QString& workbook = fixture, const QString& name = formName)
    {
        encoder::WorkbookImport importer(m_location, m_dialogs, [this](int maximum, int value, bool visible) {
            m_progress.emplace_back(maximum, value, visible);
        });
        return importer.RWData(workbook, name, importTime);
    }

    // An import that is expected to fail: its one message is answered with OK.
    bool failingImport(const QString& workbook = fixture, const QString& name = formName)
    {
        m_dialogs.answer(platform::Answer::Ok);
        return import(workbook, name);
    }

    platform::Database datafile() const
    {
        return platform::Database(library::Datafile(m_location, formName).file(), platform::Database::Mode::ReadOnly);
    }

    // Each [Data] row in the order written: its Data, then its six parameters X1 Y1 X2 Y2 X3 Y3,
    // "-" standing for Null.
    std::vector<std::string> dataRows() const
    {
        platform::Database db = datafile();
        auto query = db.prepare("SELECT [Data], [Parameter_X1], [Parameter_Y1], [Parameter_X2], [Parameter_Y2], "
                                "[Parameter_X3], [Parameter_Y3] FROM [Data] ORDER BY rowid");
        std::vector<std::string> rows;
        while (query.step()) {
            std::string row = query.text(0);
            for (int column = 1; column <= 6; ++column)
                row += '|' + (query.isNull(column) ? std::string("-") : query.text(column));
            rows.push_back(row);
        }
        return rows;
    }

    std::int64_t count(const char* table) const
    {
        platform::Database db = datafile();
        auto query = db.prepare(std::string("SELECT COUNT(*) FROM [") + table + "]");
        query.step();
        return query.integer(0);
    }

    void expectPhase2Failure(bool landed)
    {
        EXPECT_FALSE(landed);
        ASSERT_EQ(m_dialogs.shown().size(), 1u);
        EXPECT_EQ(m_dialogs.shown().at(0).text, encoder::WorkbookImport::phase2Message);
        EXPECT_EQ(count("ControlTable"), 0);
        EXPECT_EQ(count("Data"), 0);
    }

    QTemporaryDir m_dir;
    QString m_location;
    ScriptedDialogsForTest m_dialogs;
    std::vector<std::tuple<int, int, bool>> m_progress;
};

// ---- Cells and their labels

struct LandingCase {
    const char* name;
    DataArea definition;
    std::vector<std::string> rows;
};

void PrintTo(const LandingCase& c, std::ostream* out)
{
    *out << c.name;
}

class LandingImport : public ImportTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingImport, writesTheCellsAndLabelsThatTheDefinitionNames)
{
    registerForm({GetParam().definition});
    EXPECT_TRUE(import());
    EXPECT_EQ(dataRows(), GetParam().rows);
    EXPECT_EQ(count("ControlTable"), 1);
    EXPECT_TRUE(m_dialogs.shown().empty());
}

const std::vector<std::string> gridValues = {"1|-|-|-|-|-|-", "3|-|-|-|-|-|-", "4|-|-|-|-|-|-", "5|-|-|-|-|-|-",
                                             "7|-|-|-|-|-|-", "8|-|-|-|-|-|-", "9|-|-|-|-|-|-"};

const LandingCase landingCases[] = {
    {"columnByColumnEmptyCellsSkipped", area("Grid", "C5", "E7"), gridValues},
    {"eachParameterTakesTheLabelOfItsOwnBlock",
     area("Grid", "C5", "E7",
          {{Parameter::X1, "C4", "E4"},
           {Parameter::Y1, "B5", "B7"},
           {Parameter::X2, "C3", "E3"},
           {Parameter::Y2, "A5", "A7"},
           {Parameter::X3, "C2", "E2"},
           {Parameter::Y3, "H5", "H7"}}),
     {"1|Jan|North|2024|y2r5|x3c|y3r5", "3|Jan|East|2024|y2r7|x3c|y3r7", "4|Feb|North|2008/01/15|y2r5|x3d|y3r5",
      "5|Feb|South|2008/01/15|-|x3d|y3r6", "7|Mar|North|x2e|y2r5|x3e|y3r5", "8|Mar|South|x2e|-|x3e|y3r6",
      "9|Mar|East|x2e|y2r7|x3e|y3r7"}},
    {"columnsLeftOfTheXBlockGetNoXLabel",
     area("Grid", "C5", "E7", {{Parameter::X1, "D4", "E4"}}),
     {"1|-|-|-|-|-|-", "3|-|-|-|-|-|-", "4|Feb|-|-|-|-|-", "5|Feb|-|-|-|-|-", "7|Mar|-|-|-|-|-", "8|Mar|-|-|-|-|-",
      "9|Mar|-|-|-|-|-"}},
    {"rowsAboveTheYBlockGetNoYLabel",
     area("Grid", "C5", "E7", {{Parameter::Y1, "B6", "B7"}}),
     {"1|-|-|-|-|-|-", "3|-|East|-|-|-|-", "4|-|-|-|-|-|-", "5|-|South|-|-|-|-", "7|-|-|-|-|-|-", "8|-|South|-|-|-|-",
      "9|-|East|-|-|-|-"}},
    {"anXBlockOfTwoRowsGivesLabelsFromItsFirstRowOnly",
     area("Grid", "C5", "C7", {{Parameter::X1, "C3", "E4"}}),
     {"1|2024|-|-|-|-|-", "3|2024|-|-|-|-|-"}},
    {"theOuterParametersLeaveColumnsLeftAndRowsAboveTheirBlocksUnlabelled",
     area("Grid", "C5", "E7", {{Parameter::X2, "D3", "E3"}, {Parameter::Y3, "H6", "H7"}}),
     {"1|-|-|-|-|-|-", "3|-|-|-|-|-|y3r7", "4|-|-|2008/01/15|-|-|-", "5|-|-|2008/01/15|-|-|y3r6", "7|-|-|x2e|-|-|-",
      "8|-|-|x2e|-|-|y3r6", "9|-|-|x2e|-|-|y3r7"}},
    {"aYBlockOfTwoColumnsGivesLabelsFromItsFirstColumnOnly",
     area("Grid", "C5", "C7", {{Parameter::Y1, "A5", "B7"}}),
     {"1|-|y2r5|-|-|-|-", "3|-|y2r7|-|-|-|-"}},
    {"aOneCellLabelBlockLabelsItsColumn",
     area("Grid", "D5", "D7", {{Parameter::X1, "D4", nullptr}}),
     {"4|Feb|-|-|-|-|-", "5|Feb|-|-|-|-|-"}},
    {"anXBlockShorterThanTheDataIsEnoughWhileTheCellsBeyondItAreEmpty",
     area("Grid", "C5", "G7", {{Parameter::X1, "C4", "E4"}}),
     {"1|Jan|-|-|-|-|-", "3|Jan|-|-|-|-|-", "4|Feb|-|-|-|-|-", "5|Feb|-|-|-|-|-", "7|Mar|-|-|-|-|-", "8|Mar|-|-|-|-|-",
      "9|Mar|-|-|-|-|-"}},
    {"aOneCellAreaWritesItsCell", area("Grid", "D6", nullptr), {"5|-|-|-|-|-|-"}},
    {"aReversedDataBlockWritesNothing", area("Grid", "E7", "C5"), {}},
    {"anAreaWithoutAStartWritesNothing", area("Grid", nullptr, nullptr), {}},
    {"anEmptySheetWritesNoCell", area("Empty", "A1", "C3"), {}},
    {"sheetNamesAndReferencesIgnoreCase",
     area("gRID", "d5", "d6", {{Parameter::X1, "d4", "e4"}}),
     {"4|Feb|-|-|-|-|-", "5|Feb|-|-|-|-|-"}},
    {"aBlockFarDownASheet",
     area("Far", "ZZ30000", nullptr, {{Parameter::X1, "ZZ29999", nullptr}, {Parameter::Y1, "ZY30000", nullptr}}),
     {"42|far-x|far-y|-|-|-|-"}},
};

INSTANTIATE_TEST_SUITE_P(Areas, LandingImport, ::testing::ValuesIn(landingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Normalisation of the stored texts

struct FormatCase {
    const char* name;
    const char* cell; // in column B of the sheet Formats
    const char* stored;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class FormatImport : public ImportTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatImport, storesTheNormalisedText)
{
    registerForm({area("Formats", GetParam().cell, nullptr)});
    EXPECT_TRUE(import());
    EXPECT_EQ(dataRows(), std::vector<std::string>{std::string(GetParam().stored) + "|-|-|-|-|-|-"});
}

const FormatCase formatCases[] = {
    {"dateAndTimeUnderADateTimeFormatIsItsDate", "B1", "2008/01/15"},
    {"dateUnderADateFormat", "B2", "2008/01/15"},
    {"dateUnderTheBuiltInDateFormat", "B3", "2008/01/15"},
    {"timeUnderATimeFormatIsItsTime", "B4", "12:00:00"},
    {"wholeNumber", "B5", "5"},
    {"numberIsItsValueNotItsDisplay", "B6", "1.5"},
    {"text", "B7", "abc"},
    {"numberHasFifteenDigitsAtMost", "B8", "0.333333333333333"},
    {"logicalValue", "B9", "True"},
    {"dateAndTimeWithTwoDigitHours", "B10", "2008/01/15"},
    {"largeNumber", "B12", "1234567.891"},
    {"smallNegativeNumber", "B13", "-0.000125"},
    {"dateAndTimeUnderATimeOnlyFormatKeepsBoth", "B14", "2008/01/15 06:05:04"},
};

INSTANTIATE_TEST_SUITE_P(Formats, FormatImport, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, aWorkbookSavedByExcelImportsTheDatesItShows)
{
    registerForm({area("Sheet1", "A1", "A6")});
    EXPECT_TRUE(import(QStringLiteral(TABULARIX_EXCEL_MADE_DIR "/date_1904_01.xlsx")));
    EXPECT_EQ(dataRows(),
              (std::vector<std::string>{"1900/01/01|-|-|-|-|-|-", "1902/09/26|-|-|-|-|-|-", "1913/09/08|-|-|-|-|-|-",
                                        "1927/05/18|-|-|-|-|-|-", "2173/10/14|-|-|-|-|-|-", "4637/11/26|-|-|-|-|-|-"}));
}

TEST_F(ImportTest, aTextLongerThanACellHoldsFailsNamingTheWorkbookSheetAndCell)
{
    const QString workbook = QStringLiteral(TABULARIX_SOURCE_DIR "/tests/importer/fixtures/import/long_text.xlsx");
    registerForm({area("Grid", "B3", nullptr)});
    EXPECT_FALSE(failingImport(workbook));
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown().at(0).text,
              encoder::WorkbookImport::phase2Message + "\n\nThe workbook \"" + workbook +
                  "\", sheet \"Grid\" (xl/worksheets/sheet1.xml): the cell B2 holds a text of more than 32,767 "
                  "characters, more than a cell can hold");
    EXPECT_TRUE(dataRows().empty());
}

// ---- Failures of the definition or the workbook: the second message, nothing written

struct FailureCase {
    const char* name;
    std::vector<DataArea> definitions;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailingImport : public ImportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingImport, showsTheSecondMessageAndLeavesNothing)
{
    registerForm(GetParam().definitions);
    expectPhase2Failure(failingImport());
    EXPECT_EQ(m_dialogs.shown().at(0).icon, platform::Icon::Exclamation);
    EXPECT_EQ(m_dialogs.shown().at(0).buttons, platform::Buttons::Ok);
    EXPECT_EQ(m_dialogs.shown().at(0).title, QString());
}

DataArea withoutDataName()
{
    DataArea definition = area("Grid", "C5", "E7");
    definition.dataName.reset();
    return definition;
}

DataArea withoutDataNo()
{
    DataArea definition = area("Grid", "C5", "E7");
    definition.dataNo.reset();
    return definition;
}

const FailureCase failureCases[] = {
    {"aDataColumnRightOfTheXBlock", {area("Grid", "C5", "E7", {{Parameter::X1, "C4", "D4"}})}},
    {"aDataRowBelowTheYBlock", {area("Grid", "C5", "E7", {{Parameter::Y1, "B5", "B6"}})}},
    {"aDataColumnRightOfTheX3Block", {area("Grid", "C5", "E7", {{Parameter::X3, "C2", "D2"}})}},
    {"aDataRowBelowTheY2Block", {area("Grid", "C5", "E7", {{Parameter::Y2, "A5", "A6"}})}},
    {"anXBlockWhoseLastRowIsAboveItsFirst", {area("Grid", "C5", "E7", {{Parameter::X1, "C4", "E3"}})}},
    {"aYBlockWhoseLastColumnIsLeftOfItsFirst", {area("Grid", "C5", "E7", {{Parameter::Y1, "B5", "A7"}})}},
    {"aMissingWorksheet", {area("Nowhere", "C5", "E7")}},
    {"aMissingWorksheetOfAnAreaWithoutCells", {area("Nowhere", nullptr, nullptr)}},
    {"aNullWorksheet", {area(nullptr, "C5", "E7")}},
    {"aNullDataName", {withoutDataName()}},
    {"aNullDataNo", {withoutDataNo()}},
    {"aRowAbove32767", {area("Grid", "A32768", nullptr)}},
    {"aReferenceOfThreeLetters", {area("Grid", "AAA1", nullptr)}},
    {"aLabelReferenceWithoutRow", {area("Grid", "C5", "E7", {{Parameter::Y2, "A", "A7"}})}},
    {"textUnderADateFormat", {area("Formats", "B11", nullptr)}},
    {"aFailingAreaAfterAGoodOne", {area("Grid", "C5", "E7", {}, 1), area("Formats", "B11", nullptr, {}, 2)}},
};

INSTANTIATE_TEST_SUITE_P(Definitions, FailingImport, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, anUnregisteredNameShowsTheSecondMessage)
{
    registerForm({area("Grid", "C5", "E7")});
    expectPhase2Failure(failingImport(fixture, QStringLiteral("Other.xlsx")));
}

TEST_F(ImportTest, aMissingCatalogueShowsTheSecondMessage)
{
    registerForm({area("Grid", "C5", "E7")});
    ASSERT_TRUE(QFile::remove(m_location + "/forms.mdb"));
    expectPhase2Failure(failingImport());
}

TEST_F(ImportTest, aRefusedCellRecordRollsBackTheImportRecordAndTheCellsBeforeIt)
{
    registerForm({area("Grid", "C5", "E7")});
    {
        platform::Database db(library::Datafile(m_location, formName).file());
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON [Data] WHEN NEW.[Data] = '9' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    expectPhase2Failure(failingImport());
}

// The cells are written while the next ones are read. A failure on either side, thousands of
// records in, must still end the import and leave nothing behind.
class ManyRecordsImport : public ImportTest {
protected:
    // 1,000 areas of the Grid's seven values, 7,000 records, then `last`.
    void registerManyAreasThen(const DataArea& last)
    {
        std::vector<DataArea> areas;
        for (int i = 1; i <= 1000; ++i)
            areas.push_back(area("Grid", "C5", "E7", {}, i));
        areas.push_back(last);
        registerForm(areas);
    }
};

TEST_F(ManyRecordsImport, aReadingFailureAfterThousandsOfRecordsRollsThemBack)
{
    registerManyAreasThen(area("Grid", "5C", "E7", {}, 1001));
    expectPhase2Failure(failingImport());
}

TEST_F(ManyRecordsImport, aWritingFailureAfterThousandsOfRecordsEndsTheReadingAndRollsBack)
{
    registerManyAreasThen(area("Grid", "C5", "E7", {}, 1001));
    {
        platform::Database db(library::Datafile(m_location, formName).file());
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON [Data] WHEN (SELECT MAX(rowid) FROM [Data]) >= 5000 "
                "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    expectPhase2Failure(failingImport());
}

TEST_F(ImportTest, theCauseOfAFailureGoesToStandardError)
{
    registerForm({area("Nowhere", "C5", "E7")});
    ::testing::internal::CaptureStderr();
    expectPhase2Failure(failingImport());
    QStringList warnings;
    for (const QString& line : QString::fromLocal8Bit(::testing::internal::GetCapturedStderr()).split(u'\n')) {
        if (line.startsWith("Tabularix_Encoder: "))
            warnings << line;
    }
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.at(0).contains("\"Nowhere\"")) << warnings.at(0).toStdString();
    EXPECT_TRUE(warnings.at(0).contains(fixture)) << warnings.at(0).toStdString();
}

// ---- Failures to open or to begin: the first message

TEST_F(ImportTest, aMissingDatafileShowsTheFirstMessageAndIsNotCreated)
{
    registerForm({area("Grid", "C5", "E7")});
    const QString file = QString::fromStdString(library::Datafile(m_location, formName).file().string());
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(failingImport());
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown().at(0).text, encoder::WorkbookImport::phase1Message);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ImportTest, aPipeUnderACompanionNameOfTheDatafileShowsTheFirstMessageNamingItWithoutWaiting)
{
    registerForm({area("Grid", "C5", "E7")});
    const QString file = QString::fromStdString(library::Datafile(m_location, formName).file().string());
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        ASSERT_EQ(::mkfifo(QFile::encodeName(file + suffix).constData(), 0600), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(failingImport());
        const QString warning = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(warning.contains(file + suffix + " beside it is not a file")) << warning.toStdString();
        ASSERT_TRUE(QFile::remove(file + suffix));
    }
    ASSERT_EQ(m_dialogs.shown().size(), 3u);
    for (const auto& shown : m_dialogs.shown())
        EXPECT_EQ(shown.text, encoder::WorkbookImport::phase1Message);
    EXPECT_EQ(count("ControlTable"), 0);
}

TEST_F(ImportTest, aWorkbookThatCannotBeOpenedShowsTheFirstMessage)
{
    registerForm({area("Grid", "C5", "E7")});
    const QString notAWorkbook = m_dir.path() + "/Sales.xlsx";
    QFile file(notAWorkbook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    file.close();

    for (const QString& workbook : {notAWorkbook, m_dir.path() + "/missing.xlsx"})
        EXPECT_FALSE(failingImport(workbook)) << workbook.toStdString();
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(m_dialogs.shown().at(0).text, encoder::WorkbookImport::phase1Message);
    EXPECT_EQ(m_dialogs.shown().at(1).text, encoder::WorkbookImport::phase1Message);
    EXPECT_EQ(count("ControlTable"), 0);
}

TEST_F(ImportTest, aRefusedImportRecordShowsTheFirstMessage)
{
    registerForm({area("Grid", "C5", "E7")});
    {
        platform::Database db(library::Datafile(m_location, formName).file());
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON [ControlTable] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_FALSE(failingImport());
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown().at(0).text, encoder::WorkbookImport::phase1Message);
    EXPECT_EQ(count("Data"), 0);
}

// ---- What a landed import holds

TEST_F(ImportTest, theImportRecordCarriesTheInstantAndItsRegIdTheCellRecords)
{
    const std::int64_t formId = registerForm({area("Grid", "D5", "D6")});
    ASSERT_TRUE(import());
    platform::Database db = datafile();
    auto record = db.prepare("SELECT [RegID], [Date/Time] FROM [ControlTable]");
    ASSERT_TRUE(record.step());
    const std::int64_t regId = record.integer(0);
    EXPECT_EQ(record.text(1), "2024/03/05 14:07:09");

    auto cells = db.prepare("SELECT [FormID], [RegID], [DataName], [DataNo] FROM [Data] ORDER BY rowid");
    int rows = 0;
    while (cells.step()) {
        ++rows;
        EXPECT_EQ(cells.integer(0), formId);
        EXPECT_EQ(cells.integer(1), regId);
        EXPECT_EQ(cells.text(2), "Value");
        EXPECT_EQ(cells.integer(3), 1);
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(ImportTest, areasAreWrittenInDataNoOrder)
{
    registerForm({area("Grid", "E5", nullptr, {}, 2), area("Grid", "C5", nullptr, {}, 1)});
    ASSERT_TRUE(import());
    EXPECT_EQ(dataRows(), (std::vector<std::string>{"1|-|-|-|-|-|-", "7|-|-|-|-|-|-"}));
}

TEST_F(ImportTest, theNewestOfTwoRegistrationsIsUsed)
{
    // The newer date wins over the higher ID.
    const std::int64_t newer = registerForm({area("Formats", "B5", nullptr)}, importTime.addDays(-1));
    registerForm({area("Formats", "B7", nullptr)}, importTime.addDays(-2));
    ASSERT_TRUE(import());
    EXPECT_EQ(dataRows(), std::vector<std::string>{"5|-|-|-|-|-|-"});
    platform::Database db = datafile();
    auto query = db.prepare("SELECT [FormID] FROM [Data]");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.integer(0), newer);
}

TEST_F(ImportTest, aFormWithoutDataAreasLandsAsAnImportRecordAlone)
{
    registerForm({});
    EXPECT_TRUE(import());
    EXPECT_EQ(count("ControlTable"), 1);
    EXPECT_EQ(count("Data"), 0);
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(ImportTest, aNameInOtherCaseFindsTheRegisteredDataForm)
{
    registerForm({area("Grid", "D5", nullptr)});
    EXPECT_TRUE(import(fixture, QStringLiteral("SALES.XLSX")));
    EXPECT_EQ(dataRows(), std::vector<std::string>{"4|-|-|-|-|-|-"});
}

// ---- Progress controls

TEST_F(ImportTest, progressCountsTheAreasAndIsHiddenAtTheEnd)
{
    registerForm({area("Grid", "C5", nullptr, {}, 1), area("Grid", "D5", nullptr, {}, 2)});
    ASSERT_TRUE(import());
    using Step = std::tuple<int, int, bool>;
    EXPECT_EQ(m_progress, (std::vector<Step>{{10, 0, true}, {2, 0, true}, {2, 1, true}, {2, 2, true}, {2, 0, false}}));
}

TEST_F(ImportTest, progressIsHiddenAfterAFailure)
{
    registerForm({area("Nowhere", "C5", nullptr)});
    EXPECT_FALSE(failingImport());
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(std::get<1>(m_progress.back()), 0);
    EXPECT_FALSE(std::get<2>(m_progress.back()));
}

} // namespace
