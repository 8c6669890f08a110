#include "reporter/definition/WizardBesideTemplate.h"

#include "platform/ui/WindowKeys.h"
#include "platform/ui/WorkbookViewer.h"

namespace reporter {

void WizardBesideTemplate::show(FormRepDetail* wizard, const QString& templatePath, QDialog* owner)
{
    OpenTemplateInExcel(templatePath);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->setWindowModality(Qt::WindowModal);
    m_wizard = wizard;
    QObject::connect(wizard, &QDialog::finished, owner, [this, owner] {
        CloseExcel();
        owner->close();
    });
    wizard->show();
    if (m_objExcelForm)
        platform::showBeside(m_objExcelForm, wizard);
    platform::passActivation(owner, wizard);
}

void WizardBesideTemplate::closeWithOwner(QDialog* owner)
{
    if (m_wizard) {
        QObject::disconnect(m_wizard, nullptr, owner, nullptr);
        // Closed from here, not by the user: nothing is asked.
        if (m_wizard->isVisible())
            m_wizard->done(QDialog::Rejected);
    }
    CloseExcel();
}

void WizardBesideTemplate::OpenTemplateInExcel(const QString& templatePath)
{
    m_objExcelForm = platform::openWorkbookViewer(templatePath, m_dialogs);
    if (m_objExcelForm)
        m_objExcelForm->setObjectName("objExcelForm");
}

void WizardBesideTemplate::CloseExcel()
{
    if (m_objExcelForm)
        m_objExcelForm->close();
}

} // namespace reporter
