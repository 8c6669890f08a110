#include "reporter/core/ManualReport.h"

#include "platform/ui/WorkbookViewer.h"
#include "reporter/core/Form11.h"
#include "reporter/core/Form12.h"
#include "reporter/core/ManualReporting.h"

#include <exception>

namespace reporter {

ManualReport::ManualReport(Module1& module, Services& services, QWidget* owner)
    : m_module(module), m_services(services), m_owner(owner), m_messages(services.dialogs)
{
}

ManualReport::~ManualReport()
{
    if (m_objExcel)
        m_objExcel->close();
}

void ManualReport::Command1_Click()
{
    if (m_run)
        return; // this run's own windows are open
    try {
        m_run = std::make_unique<ReportRun>(m_module, m_services.clock, m_messages);
    } catch (const RunFailure& busy) {
        m_services.dialogs.message(busy.message(), platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    clearCurrentReport(m_module);
    auto* chooser = new Form12(m_module, m_services.dialogs, m_owner);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QDialog::finished, this, &ManualReport::chooserClosed);
    chooser->open();
}

void ManualReport::chooserClosed()
{
    if (m_module.strReportFormPath.isEmpty()) {
        end(); // cancelled: no run
        return;
    }
    CreateManualReport();
}

void ManualReport::CreateManualReport()
{
    try {
        m_run->open();
    } catch (const std::exception& failure) { // RunFailure above all
        fail(QString::fromStdString(failure.what()));
        return;
    }
    try {
        // The report form stays in view from before the period window until the save.
        auto* viewer = new platform::WorkbookViewer(m_module.strReportFormPath);
        viewer->setObjectName("objExcel");
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_objExcel = viewer;
    } catch (const std::exception& error) {
        // Only a view: the run has the workbook open already.
        m_messages.show(QStringLiteral("The report form %1 cannot be shown: %2")
                            .arg(m_module.strReportFormPath, QString::fromStdString(error.what())));
    }
    auto* periods = new Form11(m_run->entries(), m_services.clock.now().date(), m_services.dialogs, m_owner);
    periods->setAttribute(Qt::WA_DeleteOnClose);
    // Finish and closing alike go on with the run: it cannot be cancelled from here.
    connect(periods, &QDialog::finished, this, &ManualReport::fillAndSave);
    periods->open();
    if (m_objExcel)
        platform::showBeside(m_objExcel, periods);
}

void ManualReport::fillAndSave()
{
    try {
        m_run->fillEntries();
        m_run->save();
    } catch (const std::exception& failure) {
        fail(QString::fromStdString(failure.what()));
        return;
    }
    end();
    m_services.dialogs.message(reportSavedMessage(m_module), platform::Icon::Information, platform::Buttons::Ok);
}

void ManualReport::fail(const QString& cause)
{
    end();
    m_services.dialogs.message(QStringLiteral("The report %1 was not made: %2").arg(m_module.strReportFile, cause),
                               platform::Icon::Exclamation, platform::Buttons::Ok);
}

void ManualReport::end()
{
    if (m_objExcel)
        m_objExcel->close();
    m_run.reset();
}

} // namespace reporter
