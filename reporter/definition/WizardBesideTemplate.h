#pragma once
// The definition wizard with its template in the workbook viewer beside it, as the registration and
// the edit window open them: the wizard modal to the window that opened it (so the viewer can still
// be scrolled and its sheets chosen) and that window hidden meanwhile; when the wizard closes, the
// viewer and that window close.
#include "platform/ui/Dialogs.h"
#include "reporter/definition/FormRepDetail.h"

#include <QDialog>
#include <QPointer>

namespace reporter {

class WizardBesideTemplate {
public:
    explicit WizardBesideTemplate(platform::Dialogs& dialogs) : m_dialogs(dialogs) {}
    ~WizardBesideTemplate() { CloseExcel(); }
    WizardBesideTemplate(const WizardBesideTemplate&) = delete;
    WizardBesideTemplate& operator=(const WizardBesideTemplate&) = delete;

    // Shows `wizard` (deleted when closed), a child of `owner`, with the template at `templatePath`
    // beside it; a template that cannot be shown is said, and the wizard opens without it.
    void show(FormRepDetail* wizard, const QString& templatePath, QDialog* owner);
    // The owner is closing first (the program ends): the wizard goes with it, writing nothing, and
    // the viewer closes.
    void closeWithOwner(QDialog* owner);

    FormRepDetail* wizard() const { return m_wizard; }

private:
    void OpenTemplateInExcel(const QString& templatePath);
    void CloseExcel();

    platform::Dialogs& m_dialogs;
    QPointer<QWidget> m_objExcelForm;
    QPointer<FormRepDetail> m_wizard;
};

} // namespace reporter
