#include "reporter/core/ReportCatalogue.h"

#include "library/CatalogueFields.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"

#include <string>

namespace reporter {

namespace {

using library::fields::optionalText;

constexpr const char* areaColumns[area_field::Count] = {
    "SingleArea",      "WorkSheet",       "TargetArea_from", "TargetArea_to", "DataFrom",       "DataName",
    "FillDirection",   "ParaX_ReadRefer", "ParaX_Sort",      "ParaX_Name",    "ParaX_from",     "ParaX_to",
    "ParaY_ReadRefer", "ParaY_Sort",      "ParaY_Name",      "ParaY_from",    "ParaY_to",       "Query",
    "ParameterQuery",  "DataFunction",    "ParaX_Period",    "ParaY_Period",  "DateQuery_Data", "DateQuery_Period"};

// A text bound as it stands: the catalogue keeps "" where the writer writes an empty text (the
// fields a page always writes), and Null only where a field is not written.
void bindOptional(platform::Statement& statement, int index, const std::optional<QString>& text)
{
    if (!text) {
        statement.bindNull(index);
        return;
    }
    statement.bind(index, text->toStdString());
}

std::string insertSql(const char* table, const std::vector<std::string>& columns)
{
    std::string names = "[FormID], [DataNo]";
    std::string values = "?1, ?2";
    int index = 3;
    for (const std::string& column : columns) {
        names += ", [" + column + ']';
        values += ", ?" + std::to_string(index++);
    }
    return std::string("INSERT INTO [") + table + "] (" + names + ") VALUES (" + values + ")";
}

std::vector<std::string> areaColumnNames()
{
    return {std::begin(areaColumns), std::end(areaColumns)};
}

std::vector<std::string> queriesColumnNames()
{
    std::vector<std::string> names;
    for (int k = 1; k <= QueriesRow::conditionCount; ++k) {
        names.push_back("Cond_DataName" + std::to_string(k));
        names.push_back("Cond_Equation" + std::to_string(k));
        names.push_back("Cond_Value" + std::to_string(k));
    }
    return names;
}

void deleteRows(platform::Database& db, const char* table, const char* key, std::int64_t id)
{
    auto remove = db.prepare(std::string("DELETE FROM [") + table + "] WHERE [" + key + "] = ?1");
    remove.bind(1, id);
    remove.run();
}

std::optional<std::int64_t> newestRow(platform::Database& db, const QString& fileName)
{
    auto query = db.prepare(
        "SELECT [ID] FROM [Form] WHERE [FileName] = ?1 COLLATE CASEFOLD ORDER BY [Date] DESC, [Time] DESC, [ID] DESC "
        "LIMIT 1");
    query.bind(1, fileName.toStdString());
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

} // namespace

const char* dataAreaColumn(int field)
{
    return areaColumns[field];
}

ReportCatalogue::ReportCatalogue(const QString& strDataLocation)
    : m_file(library::toPath(library::LibraryPaths(strDataLocation).reportCatalogue()))
{
}

std::optional<std::int64_t> ReportCatalogue::newestId(const QString& fileName) const
{
    platform::Database db(m_file, platform::Database::Mode::ReadOnly);
    return newestRow(db, fileName);
}

namespace {

std::optional<QString> fileNameOfRow(platform::Database& db, std::int64_t formId)
{
    auto query = db.prepare("SELECT [FileName] FROM [Form] WHERE [ID] = ?1");
    query.bind(1, formId);
    if (!query.step())
        return std::nullopt;
    return QString::fromStdString(query.text(0));
}

} // namespace

std::optional<QString> ReportCatalogue::storedSpelling(const QString& fileName) const
{
    platform::Database db(m_file, platform::Database::Mode::ReadOnly);
    const std::optional<std::int64_t> id = newestRow(db, fileName);
    if (!id)
        return std::nullopt;
    return fileNameOfRow(db, *id);
}

std::optional<QString> ReportCatalogue::fileName(std::int64_t formId) const
{
    platform::Database db(m_file, platform::Database::Mode::ReadOnly);
    return fileNameOfRow(db, formId);
}

std::int64_t ReportCatalogue::addForm(const QString& fileName, const QDateTime& when, bool replacing) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    if (replacing) {
        if (const std::optional<std::int64_t> old = newestRow(db, fileName))
            deleteRows(db, "Form", "ID", *old);
    }
    auto insert = db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?1, ?2, ?3)");
    insert.bind(1, fileName.toStdString());
    insert.bind(2, library::dateText(when).toStdString());
    insert.bind(3, library::timeText(when).toStdString());
    insert.run();
    const std::int64_t id = db.lastInsertId();
    transaction.commit();
    return id;
}

std::vector<RegisteredReport> ReportCatalogue::reports() const
{
    platform::Database db(m_file, platform::Database::Mode::ReadOnly);
    auto query =
        db.prepare("SELECT DISTINCT [FileName], [ID] FROM [Form] ORDER BY [FileName] COLLATE CASEFOLD ASC, [ID] ASC");
    std::vector<RegisteredReport> list;
    while (query.step())
        list.push_back({QString::fromStdString(query.text(0)), query.integer(1)});
    return list;
}

void ReportCatalogue::writeDefinition(std::int64_t formId, const StoredDefinition& definition, bool replacing) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    if (replacing) {
        deleteRows(db, "DataArea", "FormID", formId);
        deleteRows(db, "Queries", "FormID", formId);
    }
    auto insertArea = db.prepare(insertSql("DataArea", areaColumnNames()));
    for (const DataAreaRow& row : definition.areas) {
        insertArea.reset();
        insertArea.bind(1, row.formId);
        insertArea.bind(2, row.dataNo);
        for (int field = 0; field < area_field::Count; ++field)
            bindOptional(insertArea, field + 3, row.fields[static_cast<std::size_t>(field)]);
        insertArea.run();
    }
    auto insertQueries = db.prepare(insertSql("Queries", queriesColumnNames()));
    for (const QueriesRow& row : definition.queries) {
        insertQueries.reset();
        insertQueries.bind(1, row.formId);
        insertQueries.bind(2, row.dataNo);
        int index = 3;
        for (const QueriesRow::Condition& condition : row.conditions) {
            bindOptional(insertQueries, index++, condition.dataName);
            bindOptional(insertQueries, index++, condition.equation);
            bindOptional(insertQueries, index++, condition.value);
        }
        insertQueries.run();
    }
    transaction.commit();
}

StoredDefinition ReportCatalogue::readDefinition(std::int64_t formId) const
{
    platform::Database db(m_file, platform::Database::Mode::ReadOnly);
    StoredDefinition definition;
    auto areas = db.prepare("SELECT * FROM [DataArea] WHERE [FormID] = ?1 ORDER BY [DataNo] ASC, rowid ASC");
    areas.bind(1, formId);
    while (areas.step()) {
        DataAreaRow row;
        row.formId = areas.integer("FormID");
        row.dataNo = areas.integer("DataNo");
        for (int field = 0; field < area_field::Count; ++field)
            row.fields[static_cast<std::size_t>(field)] = optionalText(areas, areaColumns[field]);
        definition.areas.push_back(std::move(row));
    }
    auto queries = db.prepare("SELECT * FROM [Queries] WHERE [FormID] = ?1 ORDER BY [DataNo] ASC, rowid ASC");
    queries.bind(1, formId);
    while (queries.step()) {
        QueriesRow row;
        row.formId = queries.integer("FormID");
        row.dataNo = queries.integer("DataNo");
        for (int k = 1; k <= QueriesRow::conditionCount; ++k) {
            QueriesRow::Condition& condition = row.conditions[static_cast<std::size_t>(k - 1)];
            condition.dataName = optionalText(queries, "Cond_DataName" + std::to_string(k));
            condition.equation = optionalText(queries, "Cond_Equation" + std::to_string(k));
            condition.value = optionalText(queries, "Cond_Value" + std::to_string(k));
        }
        definition.queries.push_back(std::move(row));
    }
    return definition;
}

void ReportCatalogue::deleteReport(std::int64_t formId) const
{
    platform::Database db(m_file);
    platform::Transaction transaction(db);
    deleteRows(db, "Form", "ID", formId);
    deleteRows(db, "DataArea", "FormID", formId);
    deleteRows(db, "Queries", "FormID", formId);
    transaction.commit();
}

void reloadReportList(Module1& module)
{
    module.reports = ReportCatalogue(module.strDataLocation).reports();
}

} // namespace reporter
