#include "reporter/core/RegisteredReports.h"

#include "reporter/definition/ReportCatalogue.h"

namespace reporter {

std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation)
{
    return ReportCatalogue(strDataLocation).reports();
}

} // namespace reporter
