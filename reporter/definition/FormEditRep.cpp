#include "reporter/definition/FormEditRep.h"

#include "platform/ui/WorkbookViewer.h"
#include "reporter/definition/FormRepDetail.h"
#include "reporter/definition/ReportRegistration.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace reporter {

const QString FormEditRep::caption = QStringLiteral("Tabularix - Edit registered report");
const QString FormEditRep::chooseReport = QStringLiteral("Please choose a report to edit.");

QString listedReport(const Module1& module, const QString& typed)
{
    for (const RegisteredReport& report : module.reports)
        if (!typed.isEmpty() && report.strFile.compare(typed, Qt::CaseInsensitive) == 0)
            return report.strFile;
    return {};
}

FormEditRep::FormEditRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs)
{
    setObjectName("FormEditRep");
    setWindowTitle(caption);
    Label1 = new QLabel("Choose report to edit", this);
    Label1->setObjectName("Label1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, &FormEditRep::Command1_Click);
    Form_Load();
}

FormEditRep::~FormEditRep()
{
    CloseExcel();
}

void FormEditRep::Form_Load()
{
    for (const RegisteredReport& report : m_module.reports)
        Combo1->addItem(report.strFile);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

void FormEditRep::Command1_Click()
{
    if (m_wizard || m_closing)
        return;
    const QString typed = Combo1->currentText();
    if (typed.isEmpty()) {
        m_dialogs.message(chooseReport, platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    // Only a name of the list names a template to open.
    const QString strEditReportFile = listedReport(m_module, typed);
    if (strEditReportFile.isEmpty()) {
        m_dialogs.message(
            QStringLiteral("The report \"%1\" is not registered. Please choose a report from the list.").arg(typed),
            platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    const std::optional<ReportTemplate> form =
        ReportRegistration(m_module, m_dialogs).openRegistered(strEditReportFile);
    if (!form)
        return; // deleted meanwhile, or its template cannot be read: said, and the window stays

    auto* wizard = new FormRepDetail(m_module, m_dialogs, *form, FormRepDetail::Mode::Edit, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    if (!wizard->loaded()) {
        wizard->deleteLater(); // said: no wizard opens on a report that cannot be read
        return;
    }
    OpenTemplateInExcel(form->templatePath);
    wizard->setWindowModality(Qt::WindowModal);
    m_wizard = wizard;
    connect(wizard, &QDialog::finished, this, [this] {
        CloseExcel();
        close();
    });
    wizard->show();
    if (m_objExcelForm) {
        m_objExcelForm->move(wizard->frameGeometry().topRight() + QPoint(8, 0));
        m_objExcelForm->show();
        wizard->raise();
        wizard->activateWindow();
    }
}

void FormEditRep::OpenTemplateInExcel(const QString& templatePath)
{
    try {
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

void FormEditRep::CloseExcel()
{
    if (m_objExcelForm)
        m_objExcelForm->close();
}

void FormEditRep::done(int result)
{
    m_closing = true;
    if (m_wizard) {
        disconnect(m_wizard, nullptr, this, nullptr);
        if (m_wizard->isVisible())
            m_wizard->close();
    }
    CloseExcel();
    QDialog::done(result);
}

} // namespace reporter
