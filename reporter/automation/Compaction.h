#pragma once
// Compaction of every database of the data library: the datafiles of Database first, then the
// databases of the library root, each with SQLite's own VACUUM in place. VACUUM is atomic under
// SQLite's locks and needs the database to itself, so a database that another program or PC is
// using is left as it was and reported, and nothing is ever copied over a live file.
#include <QString>
#include <QStringList>

#include <vector>

namespace reporter {

enum class CompactOutcome {
    Compacted,
    InUse,
    NotADatabase,
    Failed,
    FolderNotRead, // a folder whose databases could not be taken: the path is the folder's
};

struct CompactResult {
    QString path;
    CompactOutcome outcome = CompactOutcome::Compacted;
    QString reason; // why it was not compacted; empty when it was
};

// Compacts one database in place. Never throws: the outcome says what happened.
CompactResult CompactDataFile(const QString& path);

// The work list of one phase: the names of the ".mdb" entries of `folder` (any letter case), sorted
// by name; one that is no file is listed, so that its compaction names it. The old scratch file
// tmp.mdb of the library root is no database of the library and is left out. A missing folder gives
// an empty list; a folder that cannot be read gives an empty list and the reason.
struct WorkList {
    QStringList names;
    QString unread; // why the folder's databases cannot be taken; empty when they can
};
WorkList compactionList(const QString& folder, bool libraryRoot);

// What the progress window shows.
class CompactionProgress {
public:
    virtual ~CompactionProgress() = default;
    // A phase begins: its label, its work list (the maximum is its length) and the value 0.
    virtual void phase(const QString& label, const QStringList& files) = 0;
    // The database at `index` of the work list is next.
    virtual void at(int index) = 0;
};

// The two phases, "Compacting data files" over Database and "Compacting system files" over the
// library root. Returns the outcome of every database, in the order they were taken, and of a folder
// whose databases could not be taken. Throws library::LibraryFolderError when the library folder
// itself cannot be read (nothing is compacted then) and library::NoDataLocationError when no
// location is set.
std::vector<CompactResult> compactLibrary(const QString& strDataLocation, CompactionProgress& progress);

// One message naming the databases (and folders of them) that were not compacted and why; empty when
// none was skipped.
QString compactionSummary(const std::vector<CompactResult>& results, const QString& strDataLocation);

// Compacts the library at `strDataLocation` and returns what the user is told at the end: the
// databases left as they were, or why nothing was compacted; empty when every database was.
QString runCompaction(const QString& strDataLocation, CompactionProgress& progress);

} // namespace reporter
