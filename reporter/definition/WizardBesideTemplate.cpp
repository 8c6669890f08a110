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
        // done(), not close(): a hidden dialog that is closed would not finish.
        owner->done(QDialog::Rejected);
    });
    // Sized and placed before it is shown: a window manager takes the place of a window moved once
    // it is shown for that of its inside, and its title bar would go above the screen.
    wizard->setScreen(owner->screen());
    wizard->fitToScreen();
    // The window that opened the wizard has done its part: left on the screen, a modal window that
    // the window manager keeps in front, it would cover the viewer's title bar and column letters.
    owner->hide();
    if (m_objExcelForm)
        platform::showBeside(m_objExcelForm, wizard);
    else
        wizard->show();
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
