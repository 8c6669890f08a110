#include "reporter/automation/Form9.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/core/PWDEncrypt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reporter {

Form9::Form9(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, platform::Dialup& dialup,
             QWidget* parent)
    : QDialog(parent), m_values(values), m_settings(settings), m_dialogs(dialogs), m_dialup(dialup)
{
    setObjectName("Form9");
    setWindowTitle("Tabularix - Dialup connection");
    setModal(true);

    Label1 = new QLabel("Entry", this);
    Label1->setObjectName("Label1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setToolTip("Choose an Entry that you want to use for dialup connection");
    Label2 = new QLabel("User name", this);
    Label2->setObjectName("Label2");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Label3 = new QLabel("Password", this);
    Label3->setObjectName("Label3");
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    Text2->setEchoMode(QLineEdit::Password);
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");

    auto* fields = new QFormLayout;
    fields->addRow(Label1, Combo1);
    fields->addRow(Label2, Text1);
    fields->addRow(Label3, Text2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(Command1, &QPushButton::clicked, this, &Form9::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form9::Command2_Click);
    platform::giveWindowKeys(this, Command1);

    Form_Load();
    platform::putKeysIn(Combo1);
    platform::fitTitle(this);
}

void Form9::Form_Load()
{
    QStringList entries;
    try {
        entries = m_dialup.GetEntries();
    } catch (const platform::DialupError& error) {
        // The entries cannot be listed at all: say why; a name can still be typed.
        m_dialogs.message(QString::fromUtf8(error.what()), platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    if (entries.isEmpty()) {
        m_dialogs.message("Please register valid dialup connection from Windows control panel",
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    Combo1->addItems(entries);
    Combo1->setCurrentText(m_values.strRasEntry);
    Text1->setText(m_values.strRasUserName);
    Text2->setText(m_values.strRasPassWord);
}

void Form9::refuse(const QString& text, QWidget* box)
{
    m_dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
    if (box != nullptr)
        platform::putKeysIn(box);
}

void Form9::Command1_Click()
{
    if (Combo1->currentText().isEmpty())
        return refuse("Please choose Entry.", Combo1);
    if (Text1->text().isEmpty())
        return refuse("Please input UserName.", Text1);
    if (Text2->text().isEmpty())
        return refuse("Please input PassWord.", Text2);
    if (!PWDEncrypt::CanEncode(Text2->text()))
        return refuse("The password can hold only characters of Western European alphabets (Latin-1).", Text2);

    m_values.blnUseRas = true;
    m_values.strRasEntry = Combo1->currentText();
    m_values.strRasUserName = Text1->text();
    m_values.strRasPassWord = Text2->text();
    QString failure;
    const bool written = m_settings.writeKeys("ras",
                                              {{"RAS", "True"},
                                               {"RASEntry", m_values.strRasEntry},
                                               {"RASUserName", m_values.strRasUserName},
                                               {"RASPassWord", PWDEncrypt::EncodePassword(m_values.strRasPassWord)}},
                                              failure);
    if (!written)
        refuse(m_settings.unwritten(failure, "the dial-up setting holds until the program ends"));
    accept();
}

void Form9::Command2_Click()
{
    reject();
}

} // namespace reporter
