#pragma once
// The deletion of one import (the logic of the window Form2): the registered data forms, the imports
// of one form by their time, and the deletion of one import's records and its archive copy.
#include "library/Datafile.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace encoder {

class ImportDeletion {
public:
    // The library at `strDataLocation`; throws library::NoDataLocationError when it is empty.
    explicit ImportDeletion(QString strDataLocation);

    // The file names of the registered data forms, in name order; a row without a name is left out.
    QStringList dataForms() const;
    // The imports of the data form `fileName`, oldest first. Throws when its datafile cannot be read.
    std::vector<library::ImportRecord> imports(const QString& fileName) const;
    // Deletes the import: its import record and data cell records in one transaction, then its
    // archive copy, found by the name the import gave it (a copy that is not there is no failure).
    // Throws when the records cannot be deleted; the archive copy is then kept.
    void deleteImport(const QString& fileName, const library::ImportRecord& record) const;

    // The archive copy that the import at `dateTime` ("yyyy/mm/dd HH:mm:ss") of `fileName` made; ""
    // when the text is no time.
    QString archiveCopy(const QString& fileName, const QString& dateTime) const;

private:
    QString m_strDataLocation;
};

} // namespace encoder
