#include "reporter/automation/Form4.h"

#include "platform/mail/MailText.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/Form9.h"
#include "reporter/automation/MailDelivery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reporter {

Form4::Form4(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, platform::Dialup& dialup,
             QWidget* parent)
    : QDialog(parent), showForm9([](Form9& form) { form.exec(); }), m_values(values), m_settings(settings),
      m_dialogs(dialogs), m_dialup(dialup)
{
    setObjectName("Form4");
    setWindowTitle("Tabularix - Mail server setting");
    setAttribute(Qt::WA_DeleteOnClose, false);

    Label1 = new QLabel("SMTP Server", this);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setToolTip("For example: mail.example.com");
    Label3 = new QLabel("Your domain", this);
    Label3->setObjectName("Label3");
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    Text2->setToolTip("For example: example.com");
    Label2 = new QLabel("Sender mail address", this);
    Label2->setObjectName("Label2");
    Text3 = new QLineEdit(this);
    Text3->setObjectName("Text3");
    Text3->setToolTip("For example: reports@example.com");
    Check1 = new QCheckBox("Use dialup connection to reach to mail server", this);
    Check1->setObjectName("Check1");
    Check1->setToolTip("If this PC is connected to mail server via LAN, do not check this. If you need to connect "
                       "to the mail server by dialup network, please check this.");
    Command2 = new QPushButton("Dialup property", this);
    Command2->setObjectName("Command2");
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");

    auto* fields = new QFormLayout;
    fields->addRow(Label1, Text1);
    fields->addRow(Label3, Text2);
    fields->addRow(Label2, Text3);
    auto* dialupRow = new QHBoxLayout;
    dialupRow->addWidget(Check1, 1);
    dialupRow->addWidget(Command2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(dialupRow);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(Check1, &QCheckBox::clicked, this, &Form4::Check1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    platform::giveWindowKeys(this, Command1);

    Form_Load();
    platform::putKeysIn(Text1);
    platform::fitTitle(this);
}

void Form4::Form_Load()
{
    Text1->setText(m_values.strSmtpServer);
    Text2->setText(m_values.strSmtpDomain);
    Text3->setText(m_values.strSmtpFrom);
    Check1->setChecked(m_values.blnUseRas);
}

// Checking the box (by mouse or keyboard) asks for the dial-up values; clearing it opens nothing.
void Form4::Check1_Click(bool checked)
{
    if (checked)
        openForm9();
}

void Form4::Command2_Click()
{
    openForm9();
}

void Form4::openForm9()
{
    Form9 form(m_values, m_settings, m_dialogs, m_dialup, this);
    showForm9(form);
    // Form9's OK switched the dial-up on, and the box says so. After its Cancel a checked box would
    // promise a dial-up that is not stored, so it is cleared; a box the user cleared stays clear, and
    // OK then switches the dial-up off as asked.
    if (form.result() == QDialog::Accepted || !m_values.blnUseRas)
        Check1->setChecked(m_values.blnUseRas);
}

void Form4::Command1_Click()
{
    // The sender is checked as the delivery checks it: a sender it refuses would fail every scheduled
    // mail, with no one there to mend it. Without a server nothing is mailed, and the sender can wait.
    if (namesMailServer(Text1->text()) && !platform::isMailAddress(Text3->text())) {
        m_dialogs.message(Text3->text().isEmpty()
                              ? QStringLiteral("Please input the sender mail address: scheduled reports are mailed "
                                               "from it.")
                              : QStringLiteral("The sender mail address \"%1\" is not a mail address. Please type it "
                                               "as name@domain, such as reports@example.com.")
                                    .arg(Text3->text()),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Text3);
        return;
    }
    m_values.strSmtpServer = Text1->text();
    m_values.strSmtpDomain = Text2->text();
    m_values.strSmtpFrom = Text3->text();
    QString failure;
    bool written = m_settings.writeKeys(
        "smtp",
        {{"SMTPServer", m_values.strSmtpServer}, {"Domain", m_values.strSmtpDomain}, {"From", m_values.strSmtpFrom}},
        failure);
    m_values.blnSmtpHeld = !written;
    if (!Check1->isChecked()) {
        written = written &&
                  m_settings.writeKeys("ras", {{"RAS", ""}, {"RASEntry", ""}, {"RASUserName", ""}, {"RASPassWord", ""}},
                                       failure);
        m_values.blnUseRas = false;
    }
    if (!written) {
        m_dialogs.message(m_settings.unwritten(failure, "the mail settings hold until the program ends"),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    }
    accept();
}

} // namespace reporter
