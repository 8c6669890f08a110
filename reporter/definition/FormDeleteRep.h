#pragma once
// The deletion of a registered report: its newest [Form] row and the definition under that row's
// ID go, in one transaction; the template stays in Report_Forms and the schedules that name the
// report stay, named in the question before the deletion. Shown without blocking the main window.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/definition/ReportChoice.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

namespace reporter {

class FormDeleteRep : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    static const QString chooseReport; // Delete with nothing chosen
    // The question before a deletion; `schedules` names the schedules that run the report, which
    // fail once it is gone.
    static QString deleteQuestion(const QString& report, const QStringList& schedules = {});
    // The schedules that run report `id`, each as its grid row shows its time ("Everyday 08:00").
    static QStringList schedulesOf(const Module1& module, std::int64_t id);

    FormDeleteRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void Form_Load();
    void Command1_Click();

    Module1& m_module;
    platform::Dialogs& m_dialogs;

    ReportChoice m_choice; // Label1, Combo1, Command1
};

} // namespace reporter
