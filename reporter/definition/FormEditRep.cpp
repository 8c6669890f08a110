#include "reporter/definition/FormEditRep.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/definition/FormRepDetail.h"
#include "reporter/definition/ReportRegistration.h"

#include <QPushButton>

namespace reporter {

const QString FormEditRep::caption = QStringLiteral("Tabularix - Edit registered report");
const QString FormEditRep::chooseReport = QStringLiteral("Please choose a report to edit.");

FormEditRep::FormEditRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs), m_beside(dialogs)
{
    setObjectName("FormEditRep");
    setWindowTitle(caption);
    m_choice = ReportChoice::build(this, "Choose report to edit", "OK");
    connect(m_choice.Command1, &QPushButton::clicked, this, &FormEditRep::Command1_Click);
    platform::giveWindowKeys(this, m_choice.Command1);
    Form_Load();
    platform::fitTitle(this);
}

FormEditRep::~FormEditRep() = default;

void FormEditRep::Form_Load()
{
    m_choice.fill(m_module);
}

void FormEditRep::Command1_Click()
{
    if (m_beside.wizard() || m_closing)
        return;
    // Only a name of the list names a template to open.
    const QString strEditReportFile = m_choice.chosen(m_module, m_dialogs, chooseReport);
    if (strEditReportFile.isEmpty())
        return;
    const std::optional<ReportTemplate> form =
        ReportRegistration(m_module, m_dialogs).openRegistered(strEditReportFile);
    if (!form)
        return; // deleted meanwhile, or its template cannot be read: said, and the window stays

    auto* wizard = new FormRepDetail(m_module, m_dialogs, *form, FormRepDetail::Mode::Edit, this);
    if (!wizard->loaded()) {
        wizard->deleteLater(); // said: no wizard opens on a report that cannot be read
        return;
    }
    m_beside.show(wizard, form->templatePath, this);
}

void FormEditRep::done(int result)
{
    m_closing = true;
    m_beside.closeWithOwner(this);
    QDialog::done(result);
}

} // namespace reporter
