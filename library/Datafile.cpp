/*
 * Lists, deletes and fills the imports of one datafile. The listing, the lookup and the deletion
 * each work on a short connection, while an import keeps one connection and one transaction from
 * its constructor to its end. Its cells pass through a queue, or straight from the caller, to
 * writeRows, which stores up to 64 rows with one INSERT. Without the final commit, the transaction
 * rolls back.
 */
#include "library/Datafile.h"

#include "library/CatalogueFields.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/os/FileCopy.h"

#include <QFileInfo>

namespace library {

using fields::bindText;

// Builds the path without touching the disk; an empty location is refused first, then an unfit
// name.
Datafile::Datafile(const QString& strDataLocation, const QString& fileName)
    : m_file(toPath(LibraryPaths(strDataLocation).datafile(fileName)))
{
}

bool Datafile::exists() const
{
    // A folder of that name does not count, and a missing file gives false rather than an error.
    return std::filesystem::is_regular_file(m_file);
}

void Datafile::createFromTemplate(const QString& resourcesFolder) const
{
    const QString blank = resourcesFolder + QLatin1Char('/') + QLatin1String(layout::dataTemplate);
    platform::copyFile(toPath(blank), m_file);
}

std::vector<ImportRecord> Datafile::imports() const
{
    platform::Database db(m_file);
    // The times are zero-padded from the year down, so their text order is their order in time;
    // RegID settles equal times.
    auto query = db.prepare("SELECT [RegID], [Date/Time] FROM [ControlTable] WHERE [Date/Time] IS NOT NULL "
                            "ORDER BY [Date/Time], [RegID]");
    std::vector<ImportRecord> records;
    while (query.step())
        records.push_back({query.integer(0), QString::fromStdString(query.text(1))});
    return records;
}

bool Datafile::hasImport(const QString& dateTime) const
{
    platform::Database db(m_file);
    auto query = db.prepare("SELECT 1 FROM [ControlTable] WHERE [Date/Time] = ?1");
    bindText(query, 1, dateTime);
    return query.step();
}

int Datafile::deleteImport(std::int64_t regId) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    auto removeRecord = db.prepare("DELETE FROM [ControlTable] WHERE [RegID] = ?1");
    removeRecord.bind(1, regId);
    // Kept from this statement, so that the result counts import records and not the cells deleted
    // next.
    const int removed = removeRecord.run();
    auto removeCells = db.prepare("DELETE FROM [Data] WHERE [RegID] = ?1");
    removeCells.bind(1, regId);
    removeCells.run();
    transaction.commit();
    return removed;
}

DatafileImport Datafile::beginImport(const QDateTime& importTime) const
{
    // Returned without a named local: the class can be neither copied nor moved, so the object
    // must be built in the caller's place.
    return DatafileImport(m_file, importTime);
}

DatafileImport::DatafileImport(const std::filesystem::path& datafile, const QDateTime& importTime) : m_db(datafile)
{
    // An import may add some 100,000 rows in one transaction: a page cache that holds them all keeps
    // SQLite from spilling half-written pages to the file before the commit.
    m_db.exec("PRAGMA cache_size = -65536");
    // A negative cache size counts KiB, so the cache set above may grow to 64 MiB. The optional
    // lets the transaction begin here, after that setting.
    m_transaction.emplace(m_db);
    auto insertRecord = m_db.prepare("INSERT INTO [ControlTable] ([Date/Time]) VALUES (?1)");
    bindText(insertRecord, 1, dateTimeText(importTime));
    insertRecord.run();
    // Read before any cell goes in, since later inserts on this connection change the last ID.
    m_regId = m_db.lastInsertId();
    m_queue.reserve(batchRows);
}

// The columns follow the bits of the set in ascending order. With bits 0 and 2 set (the value 5),
// X1 and X2 join the five fixed columns and each row has seven placeholders.
platform::Statement DatafileImport::insertStatement(int rows, unsigned parameters)
{
    static constexpr const char* parameterColumns[] = {"[Parameter_X1]", "[Parameter_Y1]", "[Parameter_X2]",
                                                       "[Parameter_Y2]", "[Parameter_X3]", "[Parameter_Y3]"};
    std::string sql = "INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data]";
    std::string row = "(?,?,?,?,?";
    for (std::size_t i = 0; i < std::size(parameterColumns); ++i) {
        if (parameters & (1u << i)) {
            sql += std::string(", ") + parameterColumns[i];
            row += ",?";
        }
    }
    sql += ") VALUES " + row + ')';
    for (int more = 1; more < rows; ++more)
        sql += ',' + row + ')';
    return m_db.prepare(sql);
}

void DatafileImport::addCell(DataCellRecord record)
{
    m_queue.push_back(std::move(record));
    if (m_queue.size() == batchRows)
        writeQueued();
}

void DatafileImport::addCells(std::span<const DataCellRecord> records)
{
    // A statement's worth of records goes in straight from the caller's; the rest waits in the queue.
    std::size_t next = 0;
    while (next < records.size()) {
        // Direct writing waits for an empty queue, or these records would overtake the queued
        // ones. With 10 queued and 150 coming, 54 fill the queue, 64 go in directly and 32 wait.
        if (m_queue.empty() && records.size() - next >= batchRows) {
            writeRows(records.subspan(next, batchRows));
            next += batchRows;
        } else {
            addCell(records[next++]);
        }
    }
}

void DatafileImport::writeQueued()
{
    writeRows(m_queue);
    // Cleared after the run, because the statement reads the texts through these records.
    m_queue.clear();
}

void DatafileImport::writeRows(std::span<const DataCellRecord> rows)
{
    if (rows.empty())
        return;
    // Parameter columns that no queued row sets are left out of the statement and stay Null: an
    // area defines one or two parameters of six, and every column bound costs SQLite work per row.
    unsigned parameters = 0;
    for (const DataCellRecord& cell : rows) {
        for (std::size_t i = 0; i < cell.parameters.size(); ++i) {
            if (!cell.parameters[i].isEmpty())
                parameters |= 1u << i;
        }
    }
    const int count = static_cast<int>(rows.size());
    std::optional<platform::Statement> remainder;
    // Full batches reuse one statement per parameter set; a shorter rest gets a statement that
    // lives for this call.
    if (count != batchRows)
        remainder.emplace(insertStatement(count, parameters));
    else if (!m_insertBatches.contains(parameters))
        m_insertBatches.emplace(parameters, insertStatement(batchRows, parameters));
    platform::Statement& insert = remainder ? *remainder : m_insertBatches.at(parameters);

    // An empty text is bound as Null, so that no field is stored as "". The rows hold the bytes
    // until the statement has run.
    const auto bindBytes = [&insert](int index, const QByteArray& bytes) {
        if (bytes.isEmpty())
            insert.bindNull(index);
        else
            insert.bindUncopied(index, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    // The index runs on across the rows: with two parameters a row takes seven values, so the
    // second row starts at 8. The order must match the columns of insertStatement.
    int index = 1;
    for (const DataCellRecord& cell : rows) {
        insert.bind(index++, cell.formId);
        insert.bind(index++, m_regId);
        bindBytes(index++, cell.dataName);
        insert.bind(index++, cell.dataNo);
        bindBytes(index++, cell.data);
        for (std::size_t i = 0; i < cell.parameters.size(); ++i) {
            if (parameters & (1u << i))
                bindBytes(index++, cell.parameters[i]);
        }
    }
    insert.run();
}

void DatafileImport::commit()
{
    writeQueued();
    m_insertBatches.clear();
    m_transaction->commit();
}

} // namespace library
