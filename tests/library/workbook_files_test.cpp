// Which file names both programs take as workbooks.
#include "library/WorkbookFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkbookFiles, OnlyOfficeOpenXmlWorkbooksAreTakenWhateverTheCaseOfTheExtension)
{
    const struct {
        const char* path;
        bool workbook;
    } cases[] = {
        {"/srv/in/Sales.xlsx", true},      {"/srv/in/Sales.XLSM", true}, {"Sales.XlSx", true},
        {"/srv/in/Sales.xls", false},      // the legacy format is refused by name
        {"/srv/in/Sales.xlsx.mdb", false}, // a datafile named after its workbook
        {"/srv/in/Sales.xlsb", false},     {"/srv/in/xlsx", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::isWorkbookName(QString::fromUtf8(c.path)), c.workbook) << c.path;
}

} // namespace
