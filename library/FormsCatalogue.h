#pragma once
// forms.mdb, the data-form catalogue in the library root: one [Form] row per registration of a
// workbook file name and one [DataArea] row per data area of a data form. Each operation opens its
// own connection, runs its statements with every value bound, and closes it again, so nothing holds
// the catalogue open between operations (other programs and PCs share it). File names and data names
// are compared without regard to the case of any letter (COLLATE CASEFOLD), as the catalogue's NOCASE
// columns are for A-Z. A missing catalogue fails; it is never
// made by opening it.
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace library {

// The six parameters of a data area, in the order of the catalogue's columns and of the import.
enum class Parameter { X1, Y1, X2, Y2, X3, Y3 };
inline constexpr std::size_t parameterCount = 6;
// "X1", "Y1", ..., as the parameter's columns are named (ParameterX1_Name, Parameter_X1).
const char* parameterCode(std::size_t index);

// One [DataArea] row. A field that is Null reads as nullopt; an empty text is never written, so a
// field set to "" is stored as Null too.
struct DataArea {
    struct ParameterFields {
        std::optional<QString> name;
        std::optional<QString> from;
        std::optional<QString> to;
        friend bool operator==(const ParameterFields&, const ParameterFields&) = default;
    };

    std::int64_t formId = 0;
    std::optional<std::int64_t> dataNo;
    std::optional<QString> dataName;
    std::optional<QString> dataAreaWs;
    std::optional<QString> dataAreaFrom;
    std::optional<QString> dataAreaTo;
    std::array<ParameterFields, parameterCount> parameters; // indexed by Parameter

    ParameterFields& parameter(Parameter p) { return parameters[static_cast<std::size_t>(p)]; }
    const ParameterFields& parameter(Parameter p) const { return parameters[static_cast<std::size_t>(p)]; }
    friend bool operator==(const DataArea&, const DataArea&) = default;
};

// One [Form] row.
struct FormRegistration {
    std::int64_t id = 0;
    std::optional<QString> fileName;
    std::optional<QString> date; // "yyyy/mm/dd"
    std::optional<QString> time; // "HH:mm:ss"
    friend bool operator==(const FormRegistration&, const FormRegistration&) = default;
};

class FormsCatalogue {
public:
    // The catalogue of the library at `strDataLocation`; throws NoDataLocationError when it is empty.
    explicit FormsCatalogue(const QString& strDataLocation);

    const std::filesystem::path& file() const { return m_file; }

    // The number of registrations of a file name: 0 means not registered.
    std::int64_t countRegistrations(const QString& fileName) const;
    // The ID of the first registration of a file name (the lowest ID), the row that the
    // registration's overwrite and the wizard act on.
    std::optional<std::int64_t> firstRegistrationId(const QString& fileName) const;
    // The ID of the newest registration: the latest [Date] and, within a date, the highest [ID].
    std::optional<std::int64_t> newestRegistrationId(const QString& fileName) const;

    // Adds a [Form] row for `fileName` dated `when`; returns its new ID, higher than every ID the
    // catalogue ever gave.
    std::int64_t addRegistration(const QString& fileName, const QDateTime& when) const;
    // Deletes the first registration's [Form] row only (its data areas stay, unreachable). Returns
    // the deleted ID, nothing when the name was not registered.
    std::optional<std::int64_t> deleteFirstRegistration(const QString& fileName) const;
    // Removes a registration: its [Form] row and its [DataArea] rows, in one transaction.
    void removeRegistration(std::int64_t formId) const;

    // Adds data areas, each under its own formId and dataNo, in one transaction.
    void addDataAreas(const std::vector<DataArea>& areas) const;
    // Deletes the [DataArea] rows of one data form.
    void removeDataAreas(std::int64_t formId) const;
    // The data areas of one data form, in DataNo order.
    std::vector<DataArea> dataAreas(std::int64_t formId) const;

    // Every registration, in FileName order.
    std::vector<FormRegistration> forms() const;

    // The data names of a data form with their parameter names: every [DataArea] row of the form
    // in DataName order; by the form's ID, or by its file name (the rows of every registration of
    // that name).
    std::vector<DataArea> dataNames(std::int64_t formId) const;
    std::vector<DataArea> dataNamesOfFile(const QString& fileName) const;

private:
    std::filesystem::path m_file;
};

} // namespace library
