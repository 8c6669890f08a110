#pragma once
// The registered report list: every [Form] row of the library's report.mdb, by file name.
#include "reporter/core/Module1.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace reporter {

// The rows of [Form] (FileName, ID) of the library at `strDataLocation`, ordered by file name
// without regard to case; a form registered twice is listed twice, next to each other. Throws
// platform::DbError when the catalogue is missing or cannot be read, library::NoDataLocationError
// when no library is known.
std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation);

// The FileName of the [Form] row with `id`; nothing when there is none. Throws as above.
std::optional<QString> registeredFileName(const QString& strDataLocation, std::int64_t id);

} // namespace reporter
