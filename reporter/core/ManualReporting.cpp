#include "reporter/core/ManualReporting.h"

#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "reporter/core/PeriodConditions.h"

namespace reporter {

QStringList chooserNames(const Module1& module)
{
    QStringList names;
    for (const RegisteredReport& report : module.reports) {
        if (report.strFile.isEmpty())
            break;
        names << report.strFile;
    }
    return names;
}

std::optional<std::size_t> chosenReport(const Module1& module, const QString& text, int pickedPosition)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList names = chooserNames(module);
    if (pickedPosition >= 0 && pickedPosition < names.size() && names[pickedPosition] == text)
        return static_cast<std::size_t>(pickedPosition);
    // A typed name has no list position: it stands for the first report of that name. Linux file
    // names are case-sensitive, so the list's spelling is the one that is used.
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (names[k].compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<std::size_t>(k);
    }
    return std::nullopt;
}

ReportRequest chosenRequest(const Module1& module, std::size_t index)
{
    const RegisteredReport& report = module.reports.at(index);
    return reportRequest(module.strDataLocation, report.strFile, report.intID);
}

bool hasPeriod(const QString& period)
{
    return !period.isEmpty() && period != QLatin1String("NA");
}

PeriodTable::PeriodTable(std::vector<DataEntry>& runTable) : m_runTable(runTable)
{
    for (std::size_t i = 0; i < runTable.size(); ++i) {
        const DataEntry& e = runTable[i];
        if (!hasPeriod(e.strDateQuery_Period) && !hasPeriod(e.strParaX_Period) && !hasPeriod(e.strParaY_Period))
            continue;
        PeriodRow row;
        row.entry = i;
        row.texts = {e.strWorkSheet,  e.strTargetArea_from, e.strTargetArea_to, e.strDataName,    e.strDateQuery_Period,
                     e.strParaX_Name, e.strParaX_Period,    e.strParaY_Name,    e.strParaY_Period};
        for (const int column : {dataPeriodColumn, xPeriodColumn, yPeriodColumn})
            row.editable[static_cast<std::size_t>(column)] = hasPeriod(row.texts[static_cast<std::size_t>(column)]);
        m_rows.push_back(std::move(row));
    }
}

bool PeriodTable::editable(int row, int column) const
{
    if (row < 1 || row > static_cast<int>(m_rows.size()) || column < 0 || column >= 9)
        return false;
    return m_rows[static_cast<std::size_t>(row - 1)].editable[static_cast<std::size_t>(column)];
}

bool PeriodTable::apply(int row, int column, const QString& period)
{
    if (!editable(row, column))
        return false;
    PeriodRow& shown = m_rows[static_cast<std::size_t>(row - 1)];
    DataEntry& entry = m_runTable[shown.entry];
    switch (column) {
    case dataPeriodColumn:
        entry.strDateQuery_Period = period;
        break;
    case xPeriodColumn:
        entry.strParaX_Period = period;
        break;
    case yPeriodColumn:
        entry.strParaY_Period = period;
        break;
    default:
        return false;
    }
    shown.texts[static_cast<std::size_t>(column)] = period;
    return true;
}

QString specificDatePeriod(const QDate& first, const QDate& last)
{
    const auto text = [](const QDate& date) {
        return library::dateText(library::DateTimeValue{date.year(), date.month(), date.day()});
    };
    return QStringLiteral("specific date=") + text(first) + QLatin1Char(':') + text(last);
}

std::optional<QString> periodToApply(const QString& text, const QDate& first, const QDate& last)
{
    if (text == QLatin1String("specific date"))
        return specificDatePeriod(first, last);
    if (periodChoices.contains(text))
        return text;
    if (text.startsWith(QLatin1String("specific date=")) && periodRange(text, first, PeriodOn::DataName))
        return text;
    return std::nullopt;
}

QString notAPeriodMessage(const QString& text)
{
    return QStringLiteral("\"%1\" is not a period. Please choose one of these: %2.")
        .arg(text, periodChoices.join(QStringLiteral(", ")));
}

} // namespace reporter
