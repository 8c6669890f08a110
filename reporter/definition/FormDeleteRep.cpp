#include "reporter/definition/FormDeleteRep.h"

#include "reporter/definition/FormEditRep.h"
#include "reporter/definition/ReportCatalogue.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace reporter {

const QString FormDeleteRep::caption = QStringLiteral("Tabularix - Delete registered report");
const QString FormDeleteRep::chooseReport = QStringLiteral("Please choose a report to delete.");

QString FormDeleteRep::deleteQuestion(const QString& report)
{
    return "You are attempting to delete report '" + report + "' permanently. Continue? ";
}

FormDeleteRep::FormDeleteRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs)
{
    setObjectName("FormDeleteRep");
    setWindowTitle(caption);
    Label1 = new QLabel("Choose report to delete", this);
    Label1->setObjectName("Label1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Command1 = new QPushButton("Delete", this);
    Command1->setObjectName("Command1");
    Command1->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, &FormDeleteRep::Command1_Click);
    Form_Load();
}

void FormDeleteRep::Form_Load()
{
    for (const RegisteredReport& report : m_module.reports)
        Combo1->addItem(report.strFile);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

void FormDeleteRep::Command1_Click()
{
    const QString typed = Combo1->currentText();
    if (typed.isEmpty()) {
        m_dialogs.message(chooseReport, platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    const QString report = listedReport(m_module, typed);
    if (report.isEmpty()) {
        m_dialogs.message(
            QStringLiteral("The report \"%1\" is not registered. Please choose a report from the list.").arg(typed),
            platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    if (m_dialogs.message(deleteQuestion(typed), platform::Icon::Exclamation, platform::Buttons::YesNo) !=
        platform::Answer::Yes) {
        close();
        return;
    }
    try {
        const ReportCatalogue catalogue(m_module.strDataLocation);
        if (const std::optional<std::int64_t> id = catalogue.newestId(report))
            catalogue.deleteReport(*id);
        else
            m_dialogs.message(QStringLiteral("The report \"%1\" is not registered any more.").arg(report),
                              platform::Icon::Exclamation, platform::Buttons::Ok);
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The report \"%1\" could not be deleted: %2\nNothing was deleted.")
                              .arg(report, QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    try {
        reloadReportList(m_module);
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The list of registered reports could not be read again: %1")
                              .arg(QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    }
    close();
}

} // namespace reporter
