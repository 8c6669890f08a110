#pragma once
// The user's own report run behind "Create report now": the report chooser, then the report's data
// entries loaded and its report form opened, the period window, and then the fill, the save and a
// closing message that names the saved workbook. The windows are modal to the main window but do
// not block the caller: each step goes on when the window before it has closed.
//
// The run takes the one run slot (ReportRun) when the chooser opens and holds it until the end, so
// no second run starts inside it; scheduled jobs that fall due meanwhile wait for its end
// (inProgress()).
#include "reporter/core/Module1.h"
#include "reporter/core/ReportRun.h"
#include "reporter/core/Services.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace reporter {

class ManualReport : public QObject {
public:
    // `owner` is the main window: the two windows are modal to it.
    ManualReport(Module1& module, Services& services, QWidget* owner);
    ~ManualReport() override;

    // Form1.Command1_Click: clears the current report and shows the report chooser; the run follows
    // when a report was chosen. Another run in progress is said in a message box, and nothing starts.
    void Command1_Click();

    // From the chooser's showing to the closing message.
    bool inProgress() const { return m_run != nullptr; }

private:
    void chooserClosed(const std::optional<ReportRequest>& chosen);
    void CreateManualReport(const ReportRequest& request);
    void fillAndSave();
    void fail(const QString& cause);
    void end();

    Module1& m_module;
    Services& m_services;
    QWidget* m_owner = nullptr;
    platform::Dialogs& m_messages; // the user's own boxes
    std::unique_ptr<ReportRun> m_run;
    QPointer<QWidget> m_objExcel; // the report form in the workbook viewer, while the run is open
};

} // namespace reporter
