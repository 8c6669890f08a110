// Cell value normalisation of cells as the workbook layer reads them from saved workbooks: number
// format codes from styles.xml and built-in ids, and both date systems.
#include "library/ValueText.h"
#include "platform/workbook/Workbook.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const std::filesystem::path fixtures = std::filesystem::path(TABULARIX_SOURCE_DIR) / "tests/library/fixtures";

QString normalisedAt(platform::Workbook& workbook, std::int32_t row)
{
    return library::normaliseDataValue(workbook.sheet("Data").cell(row, 1), workbook.date1904());
}

} // namespace

TEST(NormalisationOfSavedWorkbooks, GivesTheSameDatesInBothDateSystems)
{
    // A time alone lies on the system's own day 0: no date in the 1900 system, 1904/01/01 in the 1904 one.
    const char* expected[] = {"2008/01/15", "2008/01/15", "2008/01/15", "12:30:00",  "5",
                              "1.5",        nullptr,      "2008/01/15", "1904/01/01"};
    for (const char* name : {"normalisation_1900.xlsx", "normalisation_1904.xlsx"}) {
        auto workbook = platform::Workbook::open(fixtures / name);
        const bool date1904 = name == std::string("normalisation_1904.xlsx");
        EXPECT_EQ(workbook->date1904(), date1904);
        for (std::int32_t row = 1; row <= 9; ++row) {
            const char* text = row == 4 && date1904 ? "1904/01/01 12:30:00" : expected[row - 1];
            if (text)
                EXPECT_EQ(normalisedAt(*workbook, row), QString::fromLatin1(text)) << name << " row " << row;
            else
                EXPECT_THROW(normalisedAt(*workbook, row), library::NormalisationError) << name << " row " << row;
        }
    }
}

TEST(NormalisationOfSavedWorkbooks, ReadsExcelsBuiltInDateFormatAsTheDatesExcelShows)
{
    auto workbook = platform::Workbook::open(std::filesystem::path(TABULARIX_EXCEL_MADE_DIR) / "date_1904_01.xlsx");
    const auto& sheet = workbook->sheet(workbook->sheetNames().at(0));
    const char* expected[] = {"1900/01/01", "1902/09/26", "1913/09/08", "1927/05/18", "2173/10/14", "4637/11/26"};
    for (std::int32_t row = 1; row <= 6; ++row)
        EXPECT_EQ(library::normaliseDataValue(sheet.cell(row, 1), workbook->date1904()),
                  QString::fromLatin1(expected[row - 1]))
            << "row " << row;
}
