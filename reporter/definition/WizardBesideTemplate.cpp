#include "reporter/definition/WizardBesideTemplate.h"

#include "platform/ui/WorkbookViewer.h"

namespace reporter {

void WizardBesideTemplate::show(FormRepDetail* wizard, const QString& templatePath, QDialog* owner)
{
    OpenTemplateInExcel(templatePath);
    m_wizard = wizard;
    QObject::connect(wizard, &QDialog::finished, owner, [this] { CloseExcel(); });
    // Sized and placed before it is shown: a window manager takes the place of a window moved once
    // it is shown for that of its inside, and its title bar would go above the screen.
    wizard->setScreen(owner->screen());
    wizard->fitToScreen();
    platform::showWizardBeside(m_objExcelForm, wizard, owner);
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
