#include "reporter/core/RegisteredReports.h"

#include "reporter/core/ReportCatalogue.h"

namespace reporter {

std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation)
{
    return ReportCatalogue(strDataLocation).reports();
}

std::optional<QString> registeredFileName(const QString& strDataLocation, std::int64_t id)
{
    return ReportCatalogue(strDataLocation).fileName(id);
}

} // namespace reporter
