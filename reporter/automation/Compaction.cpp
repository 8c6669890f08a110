/*
 * Runs SQLite's VACUUM over the databases of a library one at a time and turns the results into
 * text for the user. Control goes from runCompaction to compactLibrary, which lists a folder
 * through compactionList and passes each name to CompactDataFile; the collected results then go to
 * compactionSummary. A database error or an unreadable folder becomes an entry in those results,
 * so the run goes on with the rest, while a library location that cannot be used ends it early as
 * an exception that runCompaction turns into a message.
 */
#include "reporter/automation/Compaction.h"

#include "library/LibraryFolder.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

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
        // Must come before VACUUM, as it limits how long that statement waits for a lock.
        database.setBusyTimeout(compactionBusyTimeout);
        database.exec("VACUUM");
    } catch (const platform::DbError& error) {
        // SQLite may give an extended code, which carries the primary code in its low byte: 267 &
        // 0xff is 11, so that special case of corruption counts as damage too.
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

WorkList compactionList(const QString& folder, bool libraryRoot)
{
    const library::FolderState state = library::folderState(folder);
    switch (state.kind) {
    case library::FolderState::Kind::Missing:
        // A library that has had no import yet has no Database folder; a link that leads nowhere is
        // a folder of datafiles that cannot be reached.
        if (const QString target = QFile::symLinkTarget(folder); !target.isEmpty())
            return {{},
                    QStringLiteral("a link to %1, which cannot be reached (%2)")
                        .arg(target, library::unreadableCause(state))};
        return {};
    case library::FolderState::Kind::NotAFolder:
        return {{}, QStringLiteral("not a folder")};
    case library::FolderState::Kind::Unreadable:
        return {{}, QStringLiteral("the folder cannot be read (%1)").arg(library::unreadableCause(state))};
    case library::FolderState::Kind::Readable:
        break;
    }
    WorkList list;
    std::error_code error;
    for (std::filesystem::directory_iterator it(library::toPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (!name.endsWith(QLatin1String(library::layout::datafileSuffix), Qt::CaseInsensitive))
            continue;
        // Applies to the library root alone: in any other folder a file of this name is listed
        // like the rest.
        if (libraryRoot &&
            name.compare(QLatin1String(library::layout::compactionScratch), Qt::CaseInsensitive) == 0)
            continue;
        list.names << name;
    }
    // The iterator also stops on a failed step, so this tells a broken listing from a finished
    // one. Names already gathered are dropped, and the folder is reported instead of being
    // compacted in part.
    if (error)
        return {{},
                QStringLiteral("the folder cannot be read (%1)")
                    .arg(QString::fromStdString(error.default_error_condition().message()))};
    // Names that differ only in case, such as a.mdb and A.mdb, compare equal at first; the exact
    // comparison then puts A.mdb ahead, so the order never depends on how the directory lists
    // them.
    std::ranges::sort(list.names, [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return list;
}

std::vector<CompactResult> compactLibrary(const QString& strDataLocation, CompactionProgress& progress)
{
    const library::LibraryPaths paths(strDataLocation);
    // Called for its exception alone: it stops the run before the first phase when the library
    // folder cannot be read.
    library::readableLibraryFolder(strDataLocation);
    std::vector<CompactResult> results;
    const auto runPhase = [&](const QString& label, const QString& folder, bool root) {
        const WorkList list = compactionList(folder, root);
        progress.phase(label, list.names);
        if (!list.unread.isEmpty())
            results.push_back({folder, CompactOutcome::FolderNotRead, list.unread});
        // The list is empty when the folder was not read, so the loop adds nothing to the entry
        // above.
        for (int i = 0; i < list.names.size(); ++i) {
            progress.at(i);
            results.push_back(CompactDataFile(folder + u'/' + list.names[i]));
        }
    };
    runPhase(QStringLiteral("Compacting data files"), paths.databaseFolder(), false);
    runPhase(QStringLiteral("Compacting system files"), paths.root(), true);
    return results;
}

QString compactionSummary(const std::vector<CompactResult>& results, const QString& strDataLocation)
{
    // Paths are shown relative to the library: with /lib as its location, /lib/Database/A.mdb
    // appears as Database/A.mdb.
    const QDir root(strDataLocation);
    QStringList lines;
    for (const CompactResult& result : results)
        if (result.outcome != CompactOutcome::Compacted)
            lines << root.relativeFilePath(result.path) + QStringLiteral(": ") + result.reason;
    if (lines.isEmpty())
        return {};
    return QStringLiteral("These databases were not compacted and were left as they were:\n") + lines.join(u'\n');
}

QString runCompaction(const QString& strDataLocation, CompactionProgress& progress)
{
    try {
        return compactionSummary(compactLibrary(strDataLocation, progress), strDataLocation);
    } catch (const library::LibraryFolderError& error) {
        return QStringLiteral("The databases were not compacted. ") + QString::fromUtf8(error.what());
    } catch (const library::NoDataLocationError& error) {
        return QStringLiteral("The databases were not compacted. ") + QString::fromUtf8(error.what());
    }
}

} // namespace reporter
