#pragma once
// report.mdb, the report catalogue in the library root: one [Form] row per registered report form,
// one [DataArea] row per report data entry and one [Queries] row of condition rows per entry. Each
// operation opens its own connection, binds every value and closes the connection again; an
// operation that writes more than one row is one transaction. File names compare without regard
// to the case of any letter (COLLATE CASEFOLD; the column's NOCASE folds A-Z alone). A missing
// catalogue fails; opening never makes one.
#include "reporter/core/Module1.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace reporter {

// The text fields of a [DataArea] row, in the order in which the writer sets them.
namespace area_field {
enum : int {
    SingleArea,
    WorkSheet,
    TargetArea_from,
    TargetArea_to,
    DataFrom,
    DataName,
    FillDirection,
    ParaX_ReadRefer,
    ParaX_Sort,
    ParaX_Name,
    ParaX_from,
    ParaX_to,
    ParaY_ReadRefer,
    ParaY_Sort,
    ParaY_Name,
    ParaY_from,
    ParaY_to,
    Query,
    ParameterQuery,
    DataFunction,
    ParaX_Period,
    ParaY_Period,
    DateQuery_Data,
    DateQuery_Period,
    Count
};
} // namespace area_field

// The column name of a [DataArea] text field.
const char* dataAreaColumn(int field);

// One [DataArea] row; a field that is not written stays nullopt (Null).
struct DataAreaRow {
    std::int64_t formId = 0;
    std::int64_t dataNo = 0;
    std::array<std::optional<QString>, area_field::Count> fields;

    QString text(int field) const { return fields[static_cast<std::size_t>(field)].value_or(QString()); }
    friend bool operator==(const DataAreaRow&, const DataAreaRow&) = default;
};

// One [Queries] row: condition rows 1 to 7, each field nullopt where it is Null.
struct QueriesRow {
    struct Condition {
        std::optional<QString> dataName; // Cond_DataNameK
        std::optional<QString> equation; // Cond_EquationK, stored form
        std::optional<QString> value;    // Cond_ValueK
        friend bool operator==(const Condition&, const Condition&) = default;
    };
    static constexpr int conditionCount = 7;

    std::int64_t formId = 0;
    std::int64_t dataNo = 0;
    std::array<Condition, conditionCount> conditions;
    friend bool operator==(const QueriesRow&, const QueriesRow&) = default;
};

// A report definition as stored: the [DataArea] and the [Queries] rows of one ID, in DataNo order.
struct StoredDefinition {
    std::vector<DataAreaRow> areas;
    std::vector<QueriesRow> queries;
};

class ReportCatalogue {
public:
    // The catalogue of the library at `strDataLocation`; throws library::NoDataLocationError when it
    // is empty.
    explicit ReportCatalogue(const QString& strDataLocation);

    const std::filesystem::path& file() const { return m_file; }

    // The newest [Form] row of a file name: the latest [Date], then [Time], then the highest ID (two
    // registrations within one second). Nothing when the name is not registered.
    std::optional<std::int64_t> newestId(const QString& fileName) const;
    // The file name as the catalogue spells it in the newest row, nothing when not registered.
    std::optional<QString> storedSpelling(const QString& fileName) const;
    // The file name of the [Form] row `formId`, nothing when there is none.
    std::optional<QString> fileName(std::int64_t formId) const;

    // Adds a [Form] row dated `when`; with `replacing`, first deletes the newest row of that name
    // (its entries stay under the old ID), both in one transaction. Returns the new ID, higher than
    // every ID the catalogue ever gave.
    std::int64_t addForm(const QString& fileName, const QDateTime& when, bool replacing = false) const;

    // The registered report list: every (FileName, ID) pair in file-name order.
    std::vector<RegisteredReport> reports() const;

    // Writes a definition under `formId`: the [DataArea] rows, then the [Queries] rows, each row's
    // formId taken as given. With `replacing`, the ID's old rows go first. One transaction: on a
    // failure the catalogue keeps what it held.
    void writeDefinition(std::int64_t formId, const StoredDefinition& definition, bool replacing) const;

    // The rows of one ID in DataNo order.
    StoredDefinition readDefinition(std::int64_t formId) const;

    // Deletes a report: its [Form] row, then its [DataArea] and [Queries] rows, in one transaction.
    void deleteReport(std::int64_t formId) const;

private:
    std::filesystem::path m_file;
};

// Refills `module.reports` from the catalogue of `module.strDataLocation` (start-up, and after a
// registration or a deletion). Throws when the catalogue cannot be read; the list is then left as it was.
void reloadReportList(Module1& module);

} // namespace reporter
