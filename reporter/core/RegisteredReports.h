#pragma once
// The registered report list read afresh into a list of the caller's own (the schedule windows); the
// catalogue (reporter/core/ReportCatalogue.h) is its one reader.
#include "reporter/core/Module1.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace reporter {

// ReportCatalogue(strDataLocation).reports(): every (FileName, ID) row of [Form] in file-name order.
// Throws platform::DbError when the catalogue is missing or cannot be read,
// library::NoDataLocationError when no library is known.
std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation);

// The FileName of the [Form] row with `id`; nothing when there is none. Throws as above.
std::optional<QString> registeredFileName(const QString& strDataLocation, std::int64_t id);

} // namespace reporter
