#pragma once
// The choice of a registered report to edit: opens its template in the workbook viewer and the
// definition wizard in its edit mode beside it; closes when the wizard has closed. Shown without
// blocking the main window.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/definition/FormRepDetail.h"
#include "reporter/definition/ReportChoice.h"
#include "reporter/definition/WizardBesideTemplate.h"

#include <QDialog>

namespace reporter {

class FormEditRep : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    static const QString chooseReport; // OK with nothing chosen

    FormEditRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~FormEditRep() override;

    void done(int result) override;

    FormRepDetail* wizard() const { return m_beside.wizard(); }

private:
    void Form_Load();
    void Command1_Click();

    Module1& m_module;
    platform::Dialogs& m_dialogs;
    WizardBesideTemplate m_beside;
    bool m_closing = false;

    ReportChoice m_choice; // Label1, Combo1, Command1
};

} // namespace reporter
