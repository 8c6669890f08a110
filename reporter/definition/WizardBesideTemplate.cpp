#include "reporter/definition/WizardBesideTemplate.h"

#include "platform/ui/WorkbookViewer.h"

#include <exception>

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
    if (m_objExcelForm) {
        m_objExcelForm->move(wizard->frameGeometry().topRight() + QPoint(8, 0));
        m_objExcelForm->show();
        wizard->raise();
        wizard->activateWindow();
    }
}

void WizardBesideTemplate::closeWithOwner(QDialog* owner)
{
    if (m_wizard) {
        QObject::disconnect(m_wizard, nullptr, owner, nullptr);
        if (m_wizard->isVisible())
            m_wizard->close();
    }
    CloseExcel();
}

void WizardBesideTemplate::OpenTemplateInExcel(const QString& templatePath)
{
    try {
        // Without a parent: a window of the wizard's family would be blocked by the wizard.
        auto* viewer = new platform::WorkbookViewer(templatePath);
        viewer->setObjectName("objExcelForm");
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_objExcelForm = viewer;
    } catch (const std::exception& error) {
        // The viewer is only an aid for typing cell references: the wizard opens without it.
        m_dialogs.message(QStringLiteral("The workbook %1 cannot be shown: %2")
                              .arg(templatePath, QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    }
}

void WizardBesideTemplate::CloseExcel()
{
    if (m_objExcelForm)
        m_objExcelForm->close();
}

} // namespace reporter
