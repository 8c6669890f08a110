#pragma once
// Compaction of every database of the data library: the datafiles of Database first, then the
// databases of the library root, each with SQLite's own VACUUM in place. VACUUM is atomic under
// SQLite's locks and needs the database to itself, so a database that another program or PC is
// using is left as it was and reported, and nothing is ever copied over a live file.
#include <QString>
#include <QStringList>

#include <vector>

namespace reporter {

enum class CompactOutcome { Compacted, InUse, NotADatabase, Failed };

struct CompactResult {
    QString path;
    CompactOutcome outcome = CompactOutcome::Compacted;
    QString reason; // why it was not compacted; empty when it was
};

// Compacts one database in place. Never throws: the outcome says what happened.
CompactResult CompactDataFile(const QString& path);

// The work list of one phase: the names of the ".mdb" files of `folder` (any letter case), sorted
// by name. The old scratch file tmp.mdb of the library root is no database of the library and is
// left out. A missing folder gives an empty list.
QStringList compactionList(const QString& folder, bool libraryRoot);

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
// library root. Returns the outcome of every database, in the order they were taken.
std::vector<CompactResult> compactLibrary(const QString& strDataLocation, CompactionProgress& progress);

// One message naming the databases that were not compacted and why; empty when none was skipped.
QString compactionSummary(const std::vector<CompactResult>& results, const QString& strDataLocation);

} // namespace reporter
