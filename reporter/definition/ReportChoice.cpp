#include "reporter/definition/ReportChoice.h"

#include "platform/ui/WindowKeys.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reporter {

ReportChoice ReportChoice::build(QDialog* window, const QString& heading, const QString& button)
{
    ReportChoice controls{new QLabel(heading, window), new QComboBox(window), new QPushButton(button, window)};
    controls.Label1->setObjectName("Label1");
    controls.Combo1->setObjectName("Combo1");
    controls.Combo1->setEditable(true);
    controls.Combo1->setInsertPolicy(QComboBox::NoInsert);
    controls.Command1->setObjectName("Command1");
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(controls.Label1);
    layout->addWidget(controls.Combo1);
    layout->addWidget(controls.Command1, 0, Qt::AlignRight);
    platform::putKeysIn(controls.Combo1);
    return controls;
}

void ReportChoice::fill(const Module1& module) const
{
    for (const RegisteredReport& report : module.reports)
        Combo1->addItem(report.strFile);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

QString ReportChoice::chosen(const Module1& module, platform::Dialogs& dialogs, const QString& nothingChosen) const
{
    const QString typed = Combo1->currentText();
    if (typed.isEmpty()) {
        dialogs.message(nothingChosen, platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Combo1);
        return {};
    }
    const QString report = listedReport(module, typed);
    if (report.isEmpty()) {
        dialogs.message(
            QStringLiteral("The report \"%1\" is not registered. Please choose a report from the list.").arg(typed),
            platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Combo1);
    }
    return report;
}

QString listedReport(const Module1& module, const QString& typed)
{
    for (const RegisteredReport& report : module.reports)
        if (!typed.isEmpty() && report.strFile.compare(typed, Qt::CaseInsensitive) == 0)
            return report.strFile;
    return {};
}

} // namespace reporter
