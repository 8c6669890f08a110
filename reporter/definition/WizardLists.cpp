#include "reporter/definition/WizardLists.h"

#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "platform/db/Database.h"
#include "reporter/core/ConditionString.h"

#include <optional>
#include <string>
#include <utility>

namespace reporter {

namespace {

// The column a parameter item names for its value list: the first of the tags, in the order X1, X2,
// X3, Y1, Y2, Y3, that the text holds anywhere.
std::optional<std::string> valueColumn(const QString& item)
{
    for (const QString& tag : parameterTags())
        if (item.contains(tag))
            return tag.mid(1, tag.size() - 2).toStdString();
    return std::nullopt;
}

} // namespace

WizardLists::WizardLists(QString strDataLocation) : m_strDataLocation(std::move(strDataLocation)) {}

QStringList WizardLists::dataForms() const
{
    QStringList names;
    for (const library::FormRegistration& form : library::FormsCatalogue(m_strDataLocation).forms())
        names << form.fileName.value_or(QString());
    return names;
}

QStringList WizardLists::dataNames(const QString& dataForm) const
{
    QStringList names;
    if (dataForm.isEmpty())
        return names;
    for (const library::DataArea& area : library::FormsCatalogue(m_strDataLocation).dataNamesOfFile(dataForm))
        names << area.dataName.value_or(QString());
    return names;
}

QStringList WizardLists::parameterItems(const QString& dataForm, const QString& dataName) const
{
    QStringList items;
    if (dataForm.isEmpty())
        return items;
    for (const library::DataArea& area : library::FormsCatalogue(m_strDataLocation).dataNamesOfFile(dataForm)) {
        if (area.dataName.value_or(QString()).compare(dataName, Qt::CaseInsensitive) != 0)
            continue;
        for (std::size_t i = 0; i < library::parameterCount; ++i) {
            if (const std::optional<QString>& name = area.parameters[i].name)
                items << QStringLiteral("-Parameter_%1-").arg(library::parameterCode(i)) + *name;
        }
    }
    return items;
}

QStringList WizardLists::values(const QString& dataForm, const QString& rowName, const QString& pageDataName) const
{
    QStringList values;
    // The datafile is named only by a data form of the catalogue, spelt as the catalogue spells it.
    QString spelling;
    for (const QString& form : dataForms())
        if (!dataForm.isEmpty() && form.compare(dataForm, Qt::CaseInsensitive) == 0)
            spelling = form;
    if (spelling.isEmpty())
        return values;
    const library::Datafile datafile(m_strDataLocation, spelling);
    if (!datafile.exists())
        return values;

    std::string sql;
    QString key;
    if (!isParameterItem(rowName)) {
        sql = "SELECT DISTINCT [Data] FROM [Data] WHERE [DataName] = ?1 COLLATE CASEFOLD ORDER BY [Data]";
        key = rowName;
    } else if (const std::optional<std::string> column = valueColumn(rowName)) {
        sql = "SELECT DISTINCT [" + *column + "] FROM [Data] WHERE [DataName] = ?1 COLLATE CASEFOLD ORDER BY [" +
              *column + "]";
        key = pageDataName;
    } else {
        return values;
    }
    platform::Database db(datafile.file(), platform::Database::Mode::ReadOnly);
    auto query = db.prepare(sql);
    query.bind(1, key.toStdString());
    while (query.step())
        values << QString::fromStdString(query.text(0));
    return values;
}

} // namespace reporter
