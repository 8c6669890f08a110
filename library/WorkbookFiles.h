#pragma once
// Which files both programs take as workbooks: Office Open XML workbooks, with or without macros,
// whatever the case of the extension. A legacy .xls or any other file is refused by name.
#include <QString>

namespace library {

// The file-open dialog's filter for workbooks.
inline const QString workbookFilter = QStringLiteral("Microsoft Excel Files (*.xlsx *.xlsm)");

// True when `path` ends with ".xlsx" or ".xlsm", without regard to case.
bool isWorkbookName(const QString& path);

} // namespace library
