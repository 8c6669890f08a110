#include "reporter/core/RegisteredReports.h"

#include "reporter/definition/ReportCatalogue.h"

namespace reporter {

std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation)
{
    return ReportCatalogue(strDataLocation).reports();
}

std::optional<QString> registeredFileName(const QString& strDataLocation, std::int64_t id)
{
    const library::LibraryPaths paths(strDataLocation);
    platform::Database cnReport(library::toPath(paths.reportCatalogue()), platform::Database::Mode::ReadOnly);
    platform::Statement rsReport = cnReport.prepare("SELECT [FileName] FROM [Form] WHERE [ID] = ?");
    rsReport.bind(1, id);
    if (!rsReport.step())
        return std::nullopt;
    return QString::fromStdString(rsReport.text("FileName"));
}

} // namespace reporter
