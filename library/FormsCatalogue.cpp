/*
 * Keeps the registrations and data areas of the catalogue with plain SQL. The changes that take
 * several statements or rows run in one transaction, so they take effect together or not at all.
 * Queries for data areas differ in their filter and order but share one reader, which finds fields
 * by column name. The insert works by position instead, so insertDataAreaSql and addDataAreas must
 * number the fields alike.
 */
#include "library/FormsCatalogue.h"

#include "library/CatalogueFields.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"

#include <string>

namespace library {

namespace {

using fields::bindText;
using fields::optionalText;

// In the order of the enum Parameter, because one index serves both this table and
// DataArea::parameters.
constexpr const char* parameterCodes[parameterCount] = {"X1", "Y1", "X2", "Y2", "X3", "Y3"};

// Index 2 with the part "from" gives "ParameterX2_from".
std::string parameterField(std::size_t index, const char* part)
{
    return std::string("Parameter") + parameterCodes[index] + '_' + part;
}

// Needs a row that carries every [DataArea] column under its own name. FormID is read without a
// Null check because the queries here select rows by a matching FormID.
DataArea readDataArea(const platform::Statement& row)
{
    DataArea area;
    area.formId = row.integer("FormID");
    if (!row.isNull("DataNo"))
        area.dataNo = row.integer("DataNo");
    area.dataName = optionalText(row, "DataName");
    area.dataAreaWs = optionalText(row, "DataArea_WS");
    area.dataAreaFrom = optionalText(row, "DataArea_from");
    area.dataAreaTo = optionalText(row, "DataArea_to");
    for (std::size_t i = 0; i < parameterCount; ++i) {
        area.parameters[i].name = optionalText(row, parameterField(i, "Name"));
        area.parameters[i].from = optionalText(row, parameterField(i, "from"));
        area.parameters[i].to = optionalText(row, parameterField(i, "to"));
    }
    return area;
}

// Takes a statement whose values are bound and which has not been stepped yet; no match gives an
// empty vector.
std::vector<DataArea> readDataAreas(platform::Statement& statement)
{
    std::vector<DataArea> areas;
    while (statement.step())
        areas.push_back(readDataArea(statement));
    return areas;
}

// Six fixed columns are followed by three for each of the six parameters, 24 in all. X1's name is
// ?7, X2's name ?13 and the end of Y3's range ?24.
std::string insertDataAreaSql()
{
    std::string columns = "[FormID], [DataNo], [DataName], [DataArea_WS], [DataArea_from], [DataArea_to]";
    std::string values = "?1, ?2, ?3, ?4, ?5, ?6";
    int index = 7;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        for (const char* part : {"Name", "from", "to"}) {
            columns += ", [" + parameterField(i, part) + ']';
            values += ", ?" + std::to_string(index++);
        }
    }
    return "INSERT INTO [DataArea] (" + columns + ") VALUES (" + values + ")";
}

// Works on the caller's connection, so that deleteFirstRegistration can look up the ID inside its
// own transaction.
std::optional<std::int64_t> firstId(platform::Database& db, const QString& fileName)
{
    auto query = db.prepare("SELECT [ID] FROM [Form] WHERE [FileName] = ?1 COLLATE CASEFOLD ORDER BY [ID] LIMIT 1");
    bindText(query, 1, fileName);
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

} // namespace

// The index must be below parameterCount; the table is read without a range check.
const char* parameterCode(std::size_t index)
{
    return parameterCodes[index];
}

FormsCatalogue::FormsCatalogue(const QString& strDataLocation)
    : m_file(toPath(LibraryPaths(strDataLocation).formsCatalogue()))
{
}

std::int64_t FormsCatalogue::countRegistrations(const QString& fileName) const
{
    platform::Database db(m_file);
    auto query = db.prepare("SELECT COUNT(*) FROM [Form] WHERE [FileName] = ?1 COLLATE CASEFOLD");
    bindText(query, 1, fileName);
    // COUNT(*) gives one row even when nothing matches, so the result of the step needs no test.
    query.step();
    return query.integer(0);
}

std::optional<std::int64_t> FormsCatalogue::firstRegistrationId(const QString& fileName) const
{
    platform::Database db(m_file);
    return firstId(db, fileName);
}

// The dates are zero-padded from the year down, so descending text order puts the latest first,
// and rows without a date come last. Within one date the ID decides, not [Time]: of the IDs 4 and
// 7 on the same day, 7 is returned.
std::optional<std::int64_t> FormsCatalogue::newestRegistrationId(const QString& fileName) const
{
    platform::Database db(m_file);
    auto query = db.prepare(
        "SELECT [ID] FROM [Form] WHERE [FileName] = ?1 COLLATE CASEFOLD ORDER BY [Date] DESC, [ID] DESC LIMIT 1");
    bindText(query, 1, fileName);
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

std::int64_t FormsCatalogue::addRegistration(const QString& fileName, const QDateTime& when) const
{
    platform::Database db(m_file);
    auto insert = db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?1, ?2, ?3)");
    bindText(insert, 1, fileName);
    bindText(insert, 2, dateText(when));
    bindText(insert, 3, timeText(when));
    insert.run();
    // Must be asked on the connection that ran the insert, as SQLite keeps the last ID per
    // connection.
    return db.lastInsertId();
}

std::optional<std::int64_t> FormsCatalogue::deleteFirstRegistration(const QString& fileName) const
{
    platform::Database db(m_file);
    // The lookup and the deletion share a transaction, so both act on the same state of the
    // catalogue. For an unknown name it commits without a change.
    platform::Transaction transaction(db);
    const std::optional<std::int64_t> id = firstId(db, fileName);
    if (id) {
        auto remove = db.prepare("DELETE FROM [Form] WHERE [ID] = ?1");
        remove.bind(1, *id);
        remove.run();
    }
    transaction.commit();
    return id;
}

// An ID without rows is no error; the statements then delete nothing.
void FormsCatalogue::removeRegistration(std::int64_t formId) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    auto removeForm = db.prepare("DELETE FROM [Form] WHERE [ID] = ?1");
    removeForm.bind(1, formId);
    removeForm.run();
    auto removeAreas = db.prepare("DELETE FROM [DataArea] WHERE [FormID] = ?1");
    removeAreas.bind(1, formId);
    removeAreas.run();
    transaction.commit();
}

// One prepared statement serves all the areas. If one insert throws, the commit is not reached and
// none of the areas is kept.
void FormsCatalogue::addDataAreas(const std::vector<DataArea>& areas) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    auto insert = db.prepare(insertDataAreaSql());
    for (const DataArea& area : areas) {
        insert.bind(1, area.formId);
        // Null is bound explicitly, so that an area without a number does not depend on what the
        // area before it bound.
        if (area.dataNo)
            insert.bind(2, *area.dataNo);
        else
            insert.bindNull(2);
        bindText(insert, 3, area.dataName);
        bindText(insert, 4, area.dataAreaWs);
        bindText(insert, 5, area.dataAreaFrom);
        bindText(insert, 6, area.dataAreaTo);
        // Continues after the six fixed fields and must follow the name, from, to order of
        // insertDataAreaSql.
        int index = 7;
        for (const DataArea::ParameterFields& parameter : area.parameters) {
            bindText(insert, index++, parameter.name);
            bindText(insert, index++, parameter.from);
            bindText(insert, index++, parameter.to);
        }
        insert.run();
    }
    transaction.commit();
}

void FormsCatalogue::removeDataAreas(std::int64_t formId) const
{
    platform::Database db(m_file);
    auto remove = db.prepare("DELETE FROM [DataArea] WHERE [FormID] = ?1");
    remove.bind(1, formId);
    remove.run();
}

std::vector<DataArea> FormsCatalogue::dataAreas(std::int64_t formId) const
{
    platform::Database db(m_file);
    // SQLite sorts Null first, so areas without a DataNo lead; rowid keeps equal numbers in a
    // steady order.
    auto query = db.prepare("SELECT * FROM [DataArea] WHERE [FormID] = ?1 ORDER BY [DataNo] ASC, rowid ASC");
    query.bind(1, formId);
    return readDataAreas(query);
}

std::vector<FormRegistration> FormsCatalogue::forms() const
{
    platform::Database db(m_file);
    auto query =
        db.prepare("SELECT [ID], [FileName], [Date], [Time] FROM [Form] ORDER BY [FileName] COLLATE CASEFOLD, [ID]");
    std::vector<FormRegistration> rows;
    while (query.step())
        rows.push_back({query.integer("ID"), optionalText(query, "FileName"), optionalText(query, "Date"),
                        optionalText(query, "Time")});
    return rows;
}

std::vector<DataArea> FormsCatalogue::dataNames(std::int64_t formId) const
{
    platform::Database db(m_file);
    auto query = db.prepare(
        "SELECT * FROM [DataArea] WHERE [FormID] = ?1 ORDER BY [DataName] COLLATE CASEFOLD, [DataNo], rowid");
    query.bind(1, formId);
    return readDataAreas(query);
}

// The join leaves out data areas whose [Form] row is gone. Registrations of the same name are
// mixed by data name: with A and B in forms 3 and 8, the order is A of 3, A of 8, B of 3, B of 8.
std::vector<DataArea> FormsCatalogue::dataNamesOfFile(const QString& fileName) const
{
    platform::Database db(m_file);
    auto query =
        db.prepare("SELECT [DataArea].* FROM [DataArea] INNER JOIN [Form] ON [DataArea].[FormID] = [Form].[ID] "
                   "WHERE [Form].[FileName] = ?1 COLLATE CASEFOLD "
                   "ORDER BY [DataArea].[DataName] COLLATE CASEFOLD, [DataArea].[FormID], [DataArea].[DataNo]");
    bindText(query, 1, fileName);
    return readDataAreas(query);
}

} // namespace library
