#include "reporter/definition/FormDeleteRep.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/core/ScheduleGrid.h"
#include "reporter/definition/ReportCatalogue.h"

#include <QComboBox>
#include <QPushButton>

#include <exception>

namespace reporter {

const QString FormDeleteRep::caption = QStringLiteral("Tabularix - Delete registered report");
const QString FormDeleteRep::chooseReport = QStringLiteral("Please choose a report to delete.");

QString FormDeleteRep::deleteQuestion(const QString& report, const QStringList& schedules)
{
    QString question = "You are attempting to delete report '" + report + "' permanently. ";
    if (!schedules.isEmpty())
        question += "It is run by these schedules, which will fail until they are changed or deleted: " +
                    schedules.join(QStringLiteral("; ")) + ". ";
    return question + "Continue? ";
}

QStringList FormDeleteRep::schedulesOf(const Module1& module, std::int64_t id)
{
    QStringList schedules;
    for (const ScheduleEntry& entry : module.schedules) {
        if (entry.blnValid && entry.intID == id)
            schedules << scheduledText(entry) + u' ' + entry.strTime;
    }
    return schedules;
}

FormDeleteRep::FormDeleteRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs)
{
    setObjectName("FormDeleteRep");
    setWindowTitle(caption);
    m_choice = ReportChoice::build(this, "Choose report to delete", "Delete");
    connect(m_choice.Command1, &QPushButton::clicked, this, &FormDeleteRep::Command1_Click);
    platform::giveWindowKeys(this, m_choice.Command1);
    Form_Load();
    platform::fitTitle(this);
}

void FormDeleteRep::Form_Load()
{
    m_choice.fill(m_module);
}

void FormDeleteRep::Command1_Click()
{
    const QString report = m_choice.chosen(m_module, m_dialogs, chooseReport);
    if (report.isEmpty())
        return;
    QStringList schedules;
    try {
        if (const std::optional<std::int64_t> id = ReportCatalogue(m_module.strDataLocation).newestId(report))
            schedules = schedulesOf(m_module, *id);
    } catch (const std::exception&) {
        // report.mdb cannot be read: the deletion below meets the same fault and says it.
    }
    if (m_dialogs.message(deleteQuestion(m_choice.Combo1->currentText(), schedules), platform::Icon::Exclamation,
                          platform::Buttons::YesNoDefaultNo) != platform::Answer::Yes) {
        close();
        return;
    }
    try {
        const ReportCatalogue catalogue(m_module.strDataLocation);
        if (const std::optional<std::int64_t> id = catalogue.newestId(report))
            catalogue.deleteReport(*id);
        else
            m_dialogs.message(QStringLiteral("The report \"%1\" is not registered any more.").arg(report),
                              platform::Icon::Exclamation, platform::Buttons::Ok);
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The report \"%1\" could not be deleted: %2\nNothing was deleted.")
                              .arg(report, QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    try {
        reloadReportList(m_module);
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The list of registered reports could not be read again: %1")
                              .arg(QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    }
    close();
}

} // namespace reporter
