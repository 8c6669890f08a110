#include "reporter/app/Form12.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/core/ManualReporting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace reporter {

const QString Form12::caption = QStringLiteral("Tabularix - Manual reporting");
const QString Form12::chooseReport = QStringLiteral("Please choose report file name.");

Form12::Form12(const Module1& module, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs)
{
    setObjectName("Form12");
    setWindowTitle(caption);
    Label1 = new QLabel("Choose report name", this);
    Label1->setObjectName("Label1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumContentsLength(30);
    Command1 = new QPushButton("Next >>", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    // Enter in the name box must not press a button of its own accord.

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &Form12::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form12::Command2_Click);
    platform::giveWindowKeys(this, Command1);
    Form_Load();
    platform::putKeysIn(Combo1);
    platform::fitTitle(this);
}

void Form12::Form_Load()
{
    Combo1->addItems(chooserNames(m_module));
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

void Form12::Command1_Click()
{
    const std::optional<std::size_t> chosen = chosenReport(m_module, Combo1->currentText(), Combo1->currentIndex());
    if (!chosen) {
        // An empty or unknown name: only a registered report has an ID and a template in the library.
        m_dialogs.message(chooseReport, platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Combo1);
        return;
    }
    try {
        m_chosen = chosenRequest(m_module, *chosen);
    } catch (const std::exception& error) {
        // No library is known, or a stored name that would lead out of the library's folders.
        m_chosen.reset();
        m_dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    accept();
}

void Form12::Command2_Click()
{
    reject();
}

} // namespace reporter
