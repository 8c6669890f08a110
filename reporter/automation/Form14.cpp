/*
 * Lets the user set when the backup runs and which folder receives it, and keeps both in the held
 * settings and in the settings file. The constructor builds and connects the boxes and fills them
 * from the held values; from then on the handlers do the work. OK checks the folder and then the
 * schedule before it stores anything, so a refused entry changes nothing. Delete takes effect at
 * once and leaves the window open.
 */
#include "reporter/automation/Form14.h"

#include "platform/ui/ChoiceChange.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/Backup.h"
#include "reporter/core/DataLocationChoice.h"

#include <QGridLayout>

namespace reporter {

namespace {
// Internal linkage keeps this name apart from the section in Form3.cpp, which has another value.
const QString section = QStringLiteral("backup");
}

// m_values refers to module.settings itself, so a value stored through it is at once the module's
// own. The module, settings and dialogs must outlive the window.
Form14::Form14(Module1& module, const iniEdit& settings, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_module(module), m_values(module.settings), m_settings(settings),
      m_dialogs(dialogs), Label5(new QLabel(QStringLiteral("Save to"), this)), Text1(new QLineEdit(this)),
      Command2(new QPushButton(QStringLiteral("Browse"), this)), Command1(new QPushButton(QStringLiteral("OK"), this)),
      Command3(new QPushButton(QStringLiteral("Delete"), this))
{
    // close() then deletes the window, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tabularix - Schedule Backup"));
    auto* grid = new QGridLayout(this);
    m_controls = ScheduleControls::build(this, grid, QStringLiteral("Time to backup"));
    Label5->setObjectName("Label5");
    Text1->setObjectName("Text1");
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    Command3->setObjectName("Command3");
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(Text1, 3, 1);
    grid->addWidget(Command2, 3, 2);
    grid->addWidget(Command1, 4, 0);
    grid->addWidget(Command3, 4, 1);
    platform::onChoiceChanged(m_controls.Combo1, this, &Form14::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form14::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form14::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form14::Command3_Click);
    platform::giveWindowKeys(this, Command1);
    Form_Load();
    platform::putKeysIn(m_controls.Combo1);
    platform::fitTitle(this);
}

QString Form14::ChooseFolder()
{
    return browseFolder(m_dialogs);
}

void Form14::Form_Load()
{
    m_controls.load({m_values.strBackupFreq, m_values.strBackupTime, m_values.strBackupDay, m_values.strBackupDate});
    Text1->setText(m_values.strBackupLocation);
}

void Form14::Combo1_Click()
{
    m_controls.showDayBoxesFor(m_controls.Combo1->currentText());
}

void Form14::Command1_Click()
{
    if (Text1->text().isEmpty()) {
        m_dialogs.message(QStringLiteral("Please specify location to save Backup file."), platform::Icon::Exclamation,
                          platform::Buttons::Ok);
        platform::putKeysIn(Text1);
        return;
    }
    // The scheduled backup would refuse the folder when it falls due, with no one there to choose
    // another.
    if (const QString refusal = destinationRefusal(m_module.strDataLocation, Text1->text()); !refusal.isEmpty()) {
        m_dialogs.message(refusal, platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Text1);
        return;
    }
    if (!m_controls.accepted(m_dialogs))
        return;
    const ScheduleTexts texts = m_controls.texts();
    // The held values change before the file is written: if the write fails, the new schedule
    // still applies until the program ends, as the message says.
    m_values.strBackupFreq = texts.Freq;
    m_values.strBackupTime = texts.Time;
    m_values.strBackupDay = texts.Day;
    m_values.strBackupDate = texts.Date;
    m_values.strBackupLocation = Text1->text();
    auto writes = scheduleWrites(texts);
    // The folder joins the schedule's keys so that one writeKeys call stores them all and one
    // failure text covers them.
    writes.emplace_back(QStringLiteral("Location"), m_values.strBackupLocation);
    QString failure;
    if (!m_settings.writeKeys(section, writes, failure))
        m_dialogs.message(m_settings.unwritten(failure, "the backup schedule holds until the program ends"),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    close();
}

void Form14::Command2_Click()
{
    // A cancelled chooser gives "": the folder the box held stays.
    if (const QString chosen = ChooseFolder(); !chosen.isEmpty())
        Text1->setText(chosen);
}

void Form14::Command3_Click()
{
    m_controls.clear();
    // An empty frequency alone means that no backup is scheduled; the held time, day, date and
    // folder keep their texts.
    m_values.strBackupFreq.clear();
    if (QString failure; !m_settings.WriteIni(section, QStringLiteral("Freq"), {}, &failure))
        m_dialogs.message(m_settings.unwritten(failure, "no backup is scheduled until the program ends"),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace reporter
