#include "reporter/automation/Compaction.h"

#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"

#include <QDir>

#include <chrono>

namespace reporter {

namespace {

// VACUUM needs the database alone; a short wait lets a reader that is just finishing go, and a
// database that stays in use is skipped rather than waited for.
constexpr std::chrono::milliseconds compactionBusyTimeout{200};

constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

} // namespace

CompactResult CompactDataFile(const QString& path)
{
    CompactResult result{path, CompactOutcome::Compacted, {}};
    try {
        platform::Database database(library::toPath(path));
        database.setBusyTimeout(compactionBusyTimeout);
        database.exec("VACUUM");
    } catch (const platform::DbError& error) {
        const int primary = error.code() & 0xff;
        if (error.isBusy()) {
            result.outcome = CompactOutcome::InUse;
            result.reason = QStringLiteral("in use by another program or PC");
        } else if (primary == sqliteNotADatabase || primary == sqliteCorrupt) {
            result.outcome = CompactOutcome::NotADatabase;
            result.reason = QStringLiteral("not a database, or damaged");
        } else {
            result.outcome = CompactOutcome::Failed;
            result.reason = QString::fromStdString(error.what());
        }
    }
    return result;
}

QStringList compactionList(const QString& folder, bool libraryRoot)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.mdb")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList names = dir.entryList(); // the name filter ignores letter case
    if (libraryRoot)
        names.removeIf([](const QString& name) {
            return name.compare(QLatin1String(library::layout::compactionScratch), Qt::CaseInsensitive) == 0;
        });
    return names;
}

std::vector<CompactResult> compactLibrary(const QString& strDataLocation, CompactionProgress& progress)
{
    const library::LibraryPaths paths(strDataLocation);
    std::vector<CompactResult> results;
    const auto runPhase = [&](const QString& label, const QString& folder, bool root) {
        const QStringList files = compactionList(folder, root);
        progress.phase(label, files);
        for (int i = 0; i < files.size(); ++i) {
            progress.at(i);
            results.push_back(CompactDataFile(folder + u'/' + files[i]));
        }
    };
    runPhase(QStringLiteral("Compacting data files"), paths.databaseFolder(), false);
    runPhase(QStringLiteral("Compacting system files"), paths.root(), true);
    return results;
}

QString compactionSummary(const std::vector<CompactResult>& results, const QString& strDataLocation)
{
    const QDir root(strDataLocation);
    QStringList lines;
    for (const CompactResult& result : results)
        if (result.outcome != CompactOutcome::Compacted)
            lines << root.relativeFilePath(result.path) + QStringLiteral(": ") + result.reason;
    if (lines.isEmpty())
        return {};
    return QStringLiteral("These databases were not compacted and were left as they were:\n") + lines.join(u'\n');
}

} // namespace reporter
