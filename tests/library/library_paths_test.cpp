/*
 * Checks how the library's paths are spelled, purely as texts: no folder is created and /srv need
 * not exist. adjustChosenPath turns a folder picked by the user into the library folder, and
 * LibraryPaths derives every catalogue, folder and file path from that location. It refuses an
 * empty location when constructed and a bad file name when a path is asked for.
 */
#include "library/LibraryPaths.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(PathAdjustment, RemovesOneTrailingSeparatorAndAppendsTheLibraryNameUnlessThePathHoldsIt)
{
    const struct {
        const char* name;
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"the root gets the library name", "/", "/Tabularix_Data"},
        {"a folder gets the library name", "/srv/data", "/srv/data/Tabularix_Data"},
        {"one trailing separator goes", "/srv/data/", "/srv/data/Tabularix_Data"},
        {"only one trailing separator goes", "/srv/data//", "/srv/data//Tabularix_Data"},
        {"a path naming the library stays", "/srv/Tabularix_Data", "/srv/Tabularix_Data"},
        {"a path naming it with a separator", "/srv/Tabularix_Data/", "/srv/Tabularix_Data"},
        {"the name within a longer name counts", "/srv/Old_Tabularix_Data_bak", "/srv/Old_Tabularix_Data_bak"},
        {"the name above the chosen folder counts", "/srv/Tabularix_Data/Database", "/srv/Tabularix_Data/Database"},
        {"the name test is case-sensitive", "/srv/tabularix_data", "/srv/tabularix_data/Tabularix_Data"},
    };
    // For "/srv/data//" one separator goes, leaving "/srv/data/", and "/Tabularix_Data" is
    // appended, which keeps the double separator. For "/" nothing is left before the name is
    // added.
    for (const auto& c : cases)
        EXPECT_EQ(library::adjustChosenPath(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(LibraryPaths, EntriesHaveOneSpellingAndADatafileKeepsTheWorkbookExtension)
{
    const library::LibraryPaths paths("/srv/Tabularix_Data");
    EXPECT_EQ(paths.formsCatalogue(), "/srv/Tabularix_Data/forms.mdb");
    EXPECT_EQ(paths.excelData(), "/srv/Tabularix_Data/ExcelData");
    EXPECT_EQ(paths.formsFolder(), "/srv/Tabularix_Data/Forms");
    EXPECT_EQ(paths.databaseFolder(), "/srv/Tabularix_Data/Database");
    EXPECT_EQ(paths.reportCatalogue(), "/srv/Tabularix_Data/report.mdb");
    EXPECT_EQ(paths.reportFormsFolder(), "/srv/Tabularix_Data/Report_Forms");
    EXPECT_EQ(paths.reportsFolder(), "/srv/Tabularix_Data/Reports");
    EXPECT_EQ(paths.compactionScratch(), "/srv/Tabularix_Data/tmp.mdb");
    EXPECT_EQ(paths.datafile("Sales.xls"), "/srv/Tabularix_Data/Database/Sales.xls.mdb");
    EXPECT_EQ(paths.formCopy("Sales.xlsx"), "/srv/Tabularix_Data/Forms/Sales.xlsx");
    EXPECT_EQ(paths.reportForm("Month.xlsx"), "/srv/Tabularix_Data/Report_Forms/Month.xlsx");
    EXPECT_EQ(paths.reportFolder("Month.xlsx"), "/srv/Tabularix_Data/Reports/Month.xlsx");
}

TEST(LibraryPaths, ArchiveCopyIsNamedWithTheStampOfTheImport)
{
    const library::LibraryPaths paths("/srv/Tabularix_Data");
    // The stamp is zero-padded and uses dashes in the time as well, since Windows does not allow
    // colons in file names.
    EXPECT_EQ(paths.archiveCopy("Sales.xlsx", QDateTime(QDate(2005, 2, 1), QTime(9, 5, 7))),
              "/srv/Tabularix_Data/ExcelData/Sales.xlsx/(2005-02-01_09-05-07)Sales.xlsx");
}

TEST(LibraryPaths, NoPathIsBuiltWithoutADataLocation)
{
    EXPECT_THROW(library::LibraryPaths(""), library::NoDataLocationError);
    try {
        // Braces again keep this from being a function declaration, which would throw nothing. A
        // null string must be refused just like the empty one above.
        library::LibraryPaths paths{QString()};
        FAIL() << "a null location built paths";
    } catch (const library::NoDataLocationError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), library::noDataLocationMessage());
    }
}

TEST(LibraryPaths, FileNamesThatWouldLeaveTheirFolderAreRefused)
{
    const library::LibraryPaths paths("/srv/Tabularix_Data");
    // The empty name and the dot names stand for no file of their own, and a separator would lead
    // into another folder.
    for (const char* name : {"", ".", "..", "../forms.mdb", "a/b.xlsx"}) {
        EXPECT_THROW(paths.datafile(QString::fromLatin1(name)), library::EntryNameError) << name;
        EXPECT_THROW(paths.archiveFolder(QString::fromLatin1(name)), library::EntryNameError) << name;
    }
    // Two leading dots alone are no reason to refuse a name: only the exact name ".." means the
    // parent folder.
    EXPECT_EQ(paths.datafile("..xlsx"), "/srv/Tabularix_Data/Database/..xlsx.mdb");
}
