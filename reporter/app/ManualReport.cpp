#include "reporter/app/ManualReport.h"

#include "platform/ui/WorkbookViewer.h"
#include "reporter/app/Form11.h"
#include "reporter/app/Form12.h"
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
    auto* chooser = new Form12(m_module, m_services.dialogs, m_owner);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // The chooser is deleted only after `finished`, from the event loop.
    connect(chooser, &QDialog::finished, this, [this, chooser] { chooserClosed(chooser->chosen()); });
    chooser->open();
}

void ManualReport::chooserClosed(const std::optional<ReportRequest>& chosen)
{
    if (!chosen) {
        end(); // cancelled: no run
        return;
    }
    CreateManualReport(*chosen);
}

void ManualReport::CreateManualReport(const ReportRequest& request)
{
    try {
        m_run->open(request);
    } catch (const std::exception& failure) { // RunFailure above all
        fail(QString::fromStdString(failure.what()));
        return;
    }
    try {
        // The report form stays in view from before the period window until the save.
        auto* viewer = new platform::WorkbookViewer(request.strReportFormPath);
        viewer->setObjectName("objExcel");
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_objExcel = viewer;
    } catch (const std::exception& error) {
        // Only a view: the run has the workbook open already.
        m_messages.alert(QStringLiteral("The report form %1 cannot be shown: %2")
                             .arg(request.strReportFormPath, QString::fromStdString(error.what())));
    }
    auto* periods = new Form11(m_run->entries(), m_services.clock.now().date(), m_services.dialogs, m_owner);
    periods->setAttribute(Qt::WA_DeleteOnClose);
    // Finish and closing alike go on with the run: it cannot be cancelled from here.
    connect(periods, &QDialog::finished, this, &ManualReport::fillAndSave);
    // Placed before it is shown, so that its title bar stays on the screen.
    periods->setWindowModality(Qt::WindowModal);
    if (m_objExcel)
        platform::showBeside(m_objExcel, periods);
    periods->open();
}

void ManualReport::fillAndSave()
{
    QString saved;
    try {
        m_run->fillEntries();
        saved = m_run->save();
    } catch (const std::exception& failure) {
        fail(QString::fromStdString(failure.what()));
        return;
    }
    const QString message = reportSavedMessage(saved, m_run->request().strReportFolder);
    end();
    m_services.dialogs.message(message, platform::Icon::Information, platform::Buttons::Ok);
}

void ManualReport::fail(const QString& cause)
{
    const QString report = m_run->request().strReportFile;
    end();
    m_services.dialogs.message(QStringLiteral("The report %1 was not made: %2").arg(report, cause),
                               platform::Icon::Exclamation, platform::Buttons::Ok);
}

void ManualReport::end()
{
    if (m_objExcel)
        m_objExcel->close();
    m_run.reset();
}

} // namespace reporter
