#pragma once
// The choice of a registered report to edit: opens its template in the workbook viewer and the
// definition wizard in its edit mode beside it; closes when the wizard has closed. Shown without
// blocking the main window.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/definition/FormRepDetail.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;

namespace reporter {

class FormEditRep : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    static const QString chooseReport; // OK with nothing chosen

    FormEditRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~FormEditRep() override;

    void done(int result) override;

    FormRepDetail* wizard() const { return m_wizard; }

private:
    void Form_Load();
    void Command1_Click();
    void OpenTemplateInExcel(const QString& templatePath);
    void CloseExcel();

    Module1& m_module;
    platform::Dialogs& m_dialogs;
    QPointer<QWidget> m_objExcelForm;
    QPointer<FormRepDetail> m_wizard;
    bool m_closing = false;

    QLabel* Label1;
    QComboBox* Combo1;
    QPushButton* Command1;
};

// The name of the report list that `typed` names (without regard to case, as the catalogue compares
// names), or "" when the list holds none.
QString listedReport(const Module1& module, const QString& typed);

} // namespace reporter
