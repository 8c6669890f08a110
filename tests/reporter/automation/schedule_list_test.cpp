#include "reporter/automation/ScheduleList.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScheduleEntries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace reporter {
namespace {

TEST(ScheduleList, AMissingFileIsAnEmptyList)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ScheduleList(dir.path()).read().empty());
}

TEST(ScheduleList, WritesOneLinePerRecordWithCrLfAndReadsItBack)
{
    QTemporaryDir dir;
    const ScheduleList list(dir.path());
    const std::vector<ScheduleEntry> entries{
        schedule("Sales.xlsx", "Every week", "Mon", "08:30", 12, "240102-093000M"),
        schedule("Costs.xlsm", "Everyday", "", "23:00", 5000000000LL, ""),
    };
    list.write(entries);
    EXPECT_EQ(fileBytes(list.path()), QByteArray("Sales.xlsx,Every week,Mon,08:30,12,240102-093000M\r\n"
                                                 "Costs.xlsm,Everyday,,23:00,5000000000,\r\n"));
    const auto read = list.read();
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(read[i].blnValid) << i;
        EXPECT_EQ(read[i].strFileName, entries[i].strFileName);
        EXPECT_EQ(read[i].strFreq, entries[i].strFreq);
        EXPECT_EQ(read[i].strDay, entries[i].strDay);
        EXPECT_EQ(read[i].strTime, entries[i].strTime);
        EXPECT_EQ(read[i].intID, entries[i].intID);
        EXPECT_EQ(read[i].strMailFile, entries[i].strMailFile);
    }
}

TEST(ScheduleList, LinesThatAreNoScheduleAreKeptAsTheyWereAndMarked)
{
    const struct {
        const char* name;
        QString line;
        bool valid;
    } cases[] = {
        {"a record", "Sales.xlsx,Every month,15,07:00,3,", true},
        {"five fields", "Sales.xlsx,Everyday,,07:00,3", false},
        {"seven fields", "Sales.xlsx,Everyday,,07:00,3,,x", false},
        {"an ID that is not a number", "Sales.xlsx,Everyday,,07:00,three,", false},
        {"an empty ID", "Sales.xlsx,Everyday,,07:00,,", false},
        {"a file name with a folder", "../Sales.xlsx,Everyday,,07:00,3,", false},
        {"a file name of ..", "..,Everyday,,07:00,3,", false},
        {"a mail file with a folder", "Sales.xlsx,Everyday,,07:00,3,/etc/passwd", false},
        {"an empty line", "", false},
    };
    for (const auto& c : cases) {
        const ScheduleEntry entry = ScheduleList::parseRecord(c.line);
        EXPECT_EQ(entry.blnValid, c.valid) << c.name;
        EXPECT_EQ(ScheduleList::record(entry), c.line) << c.name;
    }
}

TEST(ScheduleList, FieldsAreReadAsItemsOfASequentialFile)
{
    // Each field runs to the next comma with its leading blanks skipped; a quoted one ends at its quote.
    const struct {
        const char* name;
        QString line;
        std::array<QString, 6> fields;
        bool valid;
    } cases[] = {
        {"blanks before the fields",
         "Report.xlsx, Everyday, , 11:38, 1,",
         {"Report.xlsx", "Everyday", "", "11:38", "1", ""},
         true},
        {"a tab before a day",
         "Report.xlsx,Every week,\tMon,08:00,2,M1",
         {"Report.xlsx", "Every week", "Mon", "08:00", "2", "M1"},
         true},
        {"quoted fields",
         "\"Report.xlsx\",\"Every month\",\"5\",\"07:00\",3,",
         {"Report.xlsx", "Every month", "5", "07:00", "3", ""},
         true},
        {"a quoted comma, which no rewrite could keep",
         "\"Sales, north.xlsx\",Everyday,,07:00,3,",
         {"Sales, north.xlsx", "Everyday", "", "07:00", "3", ""},
         false},
    };
    for (const auto& c : cases) {
        const ScheduleEntry entry = ScheduleList::parseRecord(c.line);
        EXPECT_EQ(entry.blnValid, c.valid) << c.name;
        EXPECT_EQ((std::array<QString, 6>{entry.strFileName, entry.strFreq, entry.strDay, entry.strTime,
                                          QString::number(entry.intID), entry.strMailFile}),
                  c.fields)
            << c.name;
    }
    // A rewrite writes the fields without their blanks.
    QTemporaryDir dir;
    const ScheduleList list(dir.path());
    writeFile(list.path(), "Report.xlsx, Everyday, , 11:38, 1,\r\n");
    list.write(list.read());
    EXPECT_EQ(fileBytes(list.path()), QByteArray("Report.xlsx,Everyday,,11:38,1,\r\n"));
}

TEST(ScheduleList, ReadsLfLinesAndAnInvalidLineSurvivesARewrite)
{
    QTemporaryDir dir;
    const ScheduleList list(dir.path());
    writeFile(list.path(), "A.xlsx,Everyday,,01:00,1,\nbroken line\nB.xlsx,Every week,Tue,02:00,2,\n");
    auto entries = list.read();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[1].blnValid);
    entries.erase(entries.begin());
    list.write(entries);
    EXPECT_EQ(fileBytes(list.path()), QByteArray("broken line\r\nB.xlsx,Every week,Tue,02:00,2,\r\n"));
}

TEST(ScheduleList, AFailedWriteLeavesTheFile)
{
    QTemporaryDir dir;
    const ScheduleList gone(dir.path() + "/gone");
    EXPECT_THROW(gone.write({schedule("A.xlsx", "Everyday", "", "01:00", 1, "")}), ScheduleListError);
}

TEST(ScheduleList, FieldsWithCommasOrLineBreaksCannotBeStored)
{
    EXPECT_TRUE(ScheduleList::storable("Sales report.xlsx"));
    EXPECT_FALSE(ScheduleList::storable("Sales, north.xlsx"));
    EXPECT_FALSE(ScheduleList::storable("a\nb"));
    EXPECT_FALSE(ScheduleList::storable("a\rb"));
}

TEST(ScheduleList, ChangesWriteTheFileAndThenTheList)
{
    QTemporaryDir dir;
    const ScheduleList list(dir.path());
    Module1 module;
    addSchedule(module, list, schedule("A.xlsx", "Everyday", "", "01:00", 1, ""));
    addSchedule(module, list, schedule("B.xlsx", "Everyday", "", "02:00", 2, "M1"));
    addSchedule(module, list, schedule("C.xlsx", "Everyday", "", "03:00", 3, ""));
    deleteSchedule(module, list, 2);
    EXPECT_EQ(fileBytes(list.path()), QByteArray("A.xlsx,Everyday,,01:00,1,\r\nC.xlsx,Everyday,,03:00,3,\r\n"));
    ASSERT_EQ(module.intSchCount(), 2);
    EXPECT_EQ(module.schedules[1].strFileName, "C.xlsx");
    replaceSchedule(module, list, 1, schedule("D.xlsx", "Every week", "Fri", "04:00", 4, ""));
    EXPECT_EQ(fileBytes(list.path()), QByteArray("D.xlsx,Every week,Fri,04:00,4,\r\nC.xlsx,Everyday,,03:00,3,\r\n"));
    deleteSchedule(module, list, 2);
    deleteSchedule(module, list, 1);
    EXPECT_EQ(fileBytes(list.path()), QByteArray());
    EXPECT_TRUE(list.exists());
}

TEST(ScheduleList, AFailedWriteLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    Module1 module;
    module.schedules = {schedule("A.xlsx", "Everyday", "", "01:00", 1, "")};
    const ScheduleList gone(dir.path() + "/gone");
    EXPECT_THROW(addSchedule(module, gone, schedule("B.xlsx", "Everyday", "", "02:00", 2, "")), ScheduleListError);
    EXPECT_THROW(deleteSchedule(module, gone, 1), ScheduleListError);
    EXPECT_THROW(replaceSchedule(module, gone, 1, schedule("B.xlsx", "Everyday", "", "02:00", 2, "")),
                 ScheduleListError);
    ASSERT_EQ(module.intSchCount(), 1);
    EXPECT_EQ(module.schedules[0].strFileName, "A.xlsx");
}

TEST(ScheduleList, TheFiveHundredthScheduleIsTheLast)
{
    QTemporaryDir dir;
    const ScheduleList list(dir.path());
    Module1 module;
    module.schedules.assign(499, schedule("A.xlsx", "Everyday", "", "01:00", 1, ""));
    addSchedule(module, list, schedule("B.xlsx", "Everyday", "", "02:00", 2, ""));
    EXPECT_EQ(module.intSchCount(), 500);
    EXPECT_THROW(addSchedule(module, list, schedule("C.xlsx", "Everyday", "", "03:00", 3, "")), ScheduleLimitError);
    EXPECT_EQ(module.intSchCount(), 500);
    EXPECT_EQ(list.read().size(), 500u);
}

} // namespace
} // namespace reporter
