/*
 * Judges a path by its ending alone; the file itself is never opened.
 */
#include "library/WorkbookFiles.h"

namespace library {

bool isWorkbookName(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive);
}

} // namespace library
