#include "reporter/core/RegisteredReports.h"

#include "library/LibraryPaths.h"
#include "platform/db/Database.h"

namespace reporter {

std::vector<RegisteredReport> loadRegisteredReports(const QString& strDataLocation)
{
    const library::LibraryPaths paths(strDataLocation);
    platform::Database cnReport(library::toPath(paths.reportCatalogue()), platform::Database::Mode::ReadOnly);
    platform::Statement rsReport =
        cnReport.prepare("SELECT DISTINCT [FileName], [ID] FROM [Form] ORDER BY [FileName] ASC, [ID] ASC");
    std::vector<RegisteredReport> reports;
    while (rsReport.step())
        reports.push_back({QString::fromStdString(rsReport.text("FileName")), rsReport.integer("ID")});
    return reports;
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
