#pragma once
// The datafile of one data form, Database/<file name>.mdb, made from the blank template data.mdb.
// [ControlTable] holds one import record per import, [Data] one data cell record per non-empty
// cell of that import. Every operation opens its own connection; a missing datafile fails and is
// never made by opening it.
#include "platform/db/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace library {

// One import record as the deletion lists it.
struct ImportRecord {
    std::int64_t regId = 0;
    QString dateTime; // "yyyy/mm/dd HH:mm:ss"
    friend bool operator==(const ImportRecord&, const ImportRecord&) = default;
};

// One data cell record. A parameter that is absent or empty is left Null.
struct DataCellRecord {
    std::int64_t formId = 0;
    std::int64_t dataNo = 0;
    // Texts as they are stored, in UTF-8; an empty one is stored as Null.
    QByteArray dataName;
    QByteArray data;                      // the normalised value; never empty
    std::array<QByteArray, 6> parameters; // X1, Y1, X2, Y2, X3, Y3
};

class DatafileImport;

class Datafile {
public:
    // The datafile of the data form `fileName` (the catalogue's spelling) in the library at
    // `strDataLocation`. Throws NoDataLocationError, or EntryNameError for a name that is no plain
    // file name.
    Datafile(const QString& strDataLocation, const QString& fileName);

    const std::filesystem::path& file() const { return m_file; }
    bool exists() const;
    // Makes (or replaces) the datafile as a copy of the blank data.mdb from `resourcesFolder`.
    void createFromTemplate(const QString& resourcesFolder) const;

    // The import records whose [Date/Time] is set, oldest first.
    std::vector<ImportRecord> imports() const;
    // True when an import record of the time `dateTime` ("yyyy/mm/dd HH:mm:ss") is committed.
    bool hasImport(const QString& dateTime) const;
    // Deletes one import: its [ControlTable] row and its [Data] rows, in one transaction. Returns
    // the number of import records deleted (0 when there was none with that RegID).
    int deleteImport(std::int64_t regId) const;

    // Begins one import into this datafile (see DatafileImport).
    DatafileImport beginImport(const QDateTime& importTime) const;

private:
    std::filesystem::path m_file;
};

// One import being written into a datafile, in one transaction: the constructor opens the datafile
// and adds the import record; addCell queues data cell records, which go into the file in batches of
// rows per statement (an import may add 100,000 of them); commit writes the rest and makes the
// import visible. An import that is destroyed without commit leaves nothing behind.
class DatafileImport {
public:
    // Throws platform::DbError when the datafile is missing, is not a datafile or is locked.
    DatafileImport(const std::filesystem::path& datafile, const QDateTime& importTime);
    DatafileImport(const DatafileImport&) = delete;
    DatafileImport& operator=(const DatafileImport&) = delete;

    // The RegID that the database gave the import record.
    std::int64_t regId() const { return m_regId; }
    // Queues one record. Its texts are shared, not copied: a text made with QByteArray::fromRawData
    // must stay valid until commit().
    void addCell(DataCellRecord record);
    // The same for many records, in order; what addCell says of their texts holds for them too.
    void addCells(std::span<const DataCellRecord> records);
    void commit();

private:
    static constexpr int batchRows = 64;
    void writeQueued();
    void writeRows(std::span<const DataCellRecord> rows);
    // A statement that inserts `rows` rows and, of the parameter columns, those in the bit set
    // `parameters` (bit 0: X1, ... bit 5: Y3).
    platform::Statement insertStatement(int rows, unsigned parameters);

    // Declared in this order so that the statements are finalised before the transaction rolls back
    // and the connection closes.
    platform::Database m_db;
    std::optional<platform::Transaction> m_transaction;
    std::map<unsigned, platform::Statement> m_insertBatches; // of batchRows rows, by parameter set
    std::vector<DataCellRecord> m_queue;
    std::int64_t m_regId = 0;
};

} // namespace library
