/*
 * Edits the mail that goes with one schedule: title, recipients, body and whether the report is
 * compressed. The texts live in an option file of their own, and the schedule keeps just that
 * file's name. The opener must call Form_Load after construction to bring in an existing file. OK
 * checks the addresses, writes the file and then stores its name in the schedule; a failure at any
 * step leaves the window open with the typed texts.
 */
#include "reporter/automation/Form8.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/automation/EmailOptionFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace reporter {

namespace {

const char addressTip[] = "Enter multiple mail address with \",\"(comma)";

} // namespace

// The schedule is held by reference and changed in place by OK, so the entry must stay where it is
// for as long as the window lives.
Form8::Form8(ScheduleEntry& schedule, Services& services, QWidget* parent)
    : QDialog(parent), m_schedule(schedule), m_services(services)
{
    setObjectName("Form8");
    setWindowTitle("Tabularix - Email option");
    Label1 = new QLabel("Title", this);
    Label1->setObjectName("Label1");
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    Label2 = new QLabel("To", this);
    Label2->setObjectName("Label2");
    Text3 = new QLineEdit(this);
    Text3->setObjectName("Text3");
    Text3->setToolTip(addressTip);
    Label3 = new QLabel("CC", this);
    Label3->setObjectName("Label3");
    Text4 = new QLineEdit(this);
    Text4->setObjectName("Text4");
    Text4->setToolTip(addressTip);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName("Text1");
    Check1 = new QCheckBox("Compress report by WinZip", this);
    Check1->setObjectName("Check1");
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    connect(Command1, &QPushButton::clicked, this, &Form8::Command1_Click);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    connect(Command2, &QPushButton::clicked, this, &Form8::Command2_Click);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Text2, 0, 1);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Text3, 1, 1);
    layout->addWidget(Label3, 2, 0);
    layout->addWidget(Text4, 2, 1);
    layout->addWidget(Text1, 3, 0, 1, 2);
    layout->addWidget(Check1, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons, 5, 0, 1, 2);
    resize(420, 360);
    platform::giveWindowKeys(this, Command1);
    platform::putKeysIn(Text2);
    platform::fitTitle(this);
}

void Form8::Form_Load()
{
    if (m_schedule.strMailFile.isEmpty())
        return;
    try {
        // The whole file is read before the first box is set, so a failing read leaves no
        // half-filled window.
        const EmailOptions options = EmailOptionFile(m_services.folders.settings(), m_schedule.strMailFile).read();
        Text2->setText(options.title);
        Text3->setText(options.to);
        Text4->setText(options.cc);
        Text1->setPlainText(options.body);
        Check1->setChecked(options.zip);
    } catch (const EmailOptionError& error) {
        // The boxes stay empty; OK writes the file anew under its name.
        m_services.dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
    }
}

void Form8::Command1_Click()
{
    // The lists are read as the delivery reads them: an address it refuses would fail the mail at the
    // scheduled time, with no one there to mend it.
    if (mailAddresses(Text3->text()).isEmpty() && mailAddresses(Text4->text()).isEmpty()) {
        refuse(QStringLiteral("Please input at least 1 recipient email address."), Text3);
        return;
    }
    for (auto [box, name] : {std::pair{Text3, "To"}, std::pair{Text4, "CC"}}) {
        if (const QString bad = firstNonAddress(mailAddresses(box->text())); !bad.isEmpty()) {
            // Both values go into one arg call, which fills the places in a single pass; a "%1"
            // typed inside the address is therefore shown as typed.
            refuse(QStringLiteral("The %1 address \"%2\" is not a mail address. Please type each address as "
                                  "name@domain, such as boss@example.com, and separate them with \",\"(comma).")
                       .arg(QLatin1String(name), bad),
                   box);
            return;
        }
    }
    const QString settings = m_services.folders.settings();
    // A schedule that already has a file keeps its name, so editing rewrites that file; a name is
    // made from the clock just for the first one.
    const QString name = m_schedule.strMailFile.isEmpty() ? EmailOptionFile::newName(settings, m_services.clock.now())
                                                          : m_schedule.strMailFile;
    try {
        // The values are matched by position, and the first four are all texts, so a swapped pair
        // would still compile.
        EmailOptionFile(settings, name)
            .write({Text2->text(), Text3->text(), Text4->text(), Text1->toPlainText(), Check1->isChecked()});
    } catch (const EmailOptionError& error) {
        m_services.dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
        return;
    }
    // Stored only after the write succeeded, so that a failed first write does not leave the
    // schedule naming a file that was never written.
    m_schedule.strMailFile = name;
    accept();
}

// Leaves the window open, as its callers return without accepting. The keys move after the message
// is answered, so the user can correct the box at once.
void Form8::refuse(const QString& text, QLineEdit* box)
{
    m_services.dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
    platform::putKeysIn(box);
}

// Neither the schedule nor its file has been touched by then, so there is nothing to undo.
void Form8::Command2_Click()
{
    reject();
}

} // namespace reporter
