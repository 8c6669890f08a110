#pragma once
// The archive copy of an imported workbook, ExcelData/<file name>/(stamp)<file name>, which exists
// exactly when the import's record does. The copy is made under a hidden name of its own that carries
// the stamp, ".(stamp)<file name>.importing", is imported from there, and takes its stamped name only
// after the import has ended. A program killed before that leaves the hidden name, which the next
// start settles by the datafile: a committed record of the stamp's time gives the copy its name, and
// without one the copy is removed.
#include "platform/os/FileCopy.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace encoder {

class ArchiveCopy {
public:
    // Copies `source` for the data form `fileName` (the catalogue's spelling), stamped with
    // `importTime` to the second, or with the first later second whose copy name and import record
    // are free, so that two imports never share a stamp. Unfinished imports that killed programs left
    // in the form's folder are settled first. Throws std::runtime_error naming the files when the copy
    // cannot be made.
    ArchiveCopy(const QString& source, const QString& strDataLocation, const QString& fileName,
                const QDateTime& importTime);

    // The copy under its hidden name, for the import to read while it runs.
    QString stagedPath() const;
    // The stamped name that the copy takes when published.
    const QString& path() const { return m_path; }
    // The instant of the stamp.
    const QDateTime& instant() const { return m_instant; }

    // Gives the copy its stamped name, once the import has been committed or rolled back. Throws
    // platform::FileError naming both names when it cannot.
    void publish();

private:
    std::unique_ptr<platform::StagedCopy> m_copy;
    QString m_path;
    QDateTime m_instant;
};

// The name that a copy read under its hidden name while its import runs keeps once the import has
// ended: the name messages give it. Any other path comes back as it is.
QString keptName(const QString& path);

// Settles what killed imports left in the archive folders of the library at `strDataLocation`:
// a hidden copy whose import record was committed gets its stamped name, one without is removed.
// Only the hidden names of unfinished imports are touched, and only those no living import holds; a
// datafile that cannot be read now leaves its copies for a later start.
void settleUnfinishedImports(const QString& strDataLocation);
// The same for the archive folder of the data form `fileName` alone.
void settleUnfinishedImports(const QString& strDataLocation, const QString& fileName);

} // namespace encoder
