#pragma once
// The entries of the data library and the files around it, one spelling each. Linux file names are
// case-sensitive where the original file system was not, so every path into the library is built
// from these names and never from a spelling the user typed.

namespace library::layout {

// The library folder's own name. The report program finds the library's parent folder by cutting
// these 14 characters off the path, so the name is a contract between the two programs.
inline constexpr char libraryFolder[] = "Tabularix_Data";

// Entries of the library folder.
inline constexpr char formsCatalogue[] = "forms.mdb";   // the data-form catalogue
inline constexpr char excelData[] = "ExcelData";        // archive copies, one folder per data form
inline constexpr char formsFolder[] = "Forms";          // a copy of every registered data form
inline constexpr char databaseFolder[] = "Database";    // one datafile per data form
inline constexpr char reportCatalogue[] = "report.mdb"; // the report program's catalogue
inline constexpr char reportFormsFolder[] = "Report_Forms";
inline constexpr char reportsFolder[] = "Reports";
inline constexpr char compactionScratch[] = "tmp.mdb";

// A datafile is named after its data form's workbook, extension kept: Sales.xlsx -> Sales.xlsx.mdb.
inline constexpr char datafileSuffix[] = ".mdb";

// Blank template databases in the resources folder.
inline constexpr char formsTemplate[] = "forms.mdb";
inline constexpr char dataTemplate[] = "data.mdb";
inline constexpr char reportTemplate[] = "report.mdb";

// The one-line file in each program's settings folder that names the library.
inline constexpr char dataLocationFile[] = "DataLocation.txt";

} // namespace library::layout
