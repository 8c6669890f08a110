/*
 * Edits the schedule of the database compaction, using the same ScheduleControls boxes as the
 * backup window but no folder. Form_Load copies the held values into the boxes, and OK brings them
 * back through accepted and texts, first to the held settings and then to the file. OK and Delete
 * both change the held values even when the file cannot be written.
 */
#include "reporter/automation/Form3.h"

#include "platform/ui/ChoiceChange.h"
#include "platform/ui/WindowKeys.h"

#include <QGridLayout>

namespace reporter {

namespace {
const QString section = QStringLiteral("cpct");
}

Form3::Form3(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_values(values), m_settings(settings), m_dialogs(dialogs),
      Command1(new QPushButton(QStringLiteral("OK"), this)), Command2(new QPushButton(QStringLiteral("Delete"), this))
{
    // The window deletes itself on close, so it must be created with new. It holds values,
    // settings and dialogs by reference, and they must outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tabularix - Schedule compacting database"));
    auto* grid = new QGridLayout(this);
    m_controls = ScheduleControls::build(this, grid, QStringLiteral("Time to compact"));
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    grid->addWidget(Command1, 3, 0);
    grid->addWidget(Command2, 3, 1);
    platform::onChoiceChanged(m_controls.Combo1, this, &Form3::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    platform::giveWindowKeys(this, Command1);
    Form_Load();
    platform::putKeysIn(m_controls.Combo1);
    platform::fitTitle(this);
}

void Form3::Form_Load()
{
    m_controls.load({m_values.strCpctFreq, m_values.strCpctTime, m_values.strCpctDay, m_values.strCpctDate});
}

void Form3::Combo1_Click()
{
    m_controls.showDayBoxesFor(m_controls.Combo1->currentText());
}

void Form3::Command1_Click()
{
    // A refused schedule leaves the window open, with neither the held values nor the file
    // touched.
    if (!m_controls.accepted(m_dialogs))
        return;
    const ScheduleTexts texts = m_controls.texts();
    m_values.strCpctFreq = texts.Freq;
    m_values.strCpctTime = texts.Time;
    m_values.strCpctDay = texts.Day;
    m_values.strCpctDate = texts.Date;
    QString failure;
    if (!m_settings.writeKeys(section, scheduleWrites(texts), failure))
        m_dialogs.message(m_settings.unwritten(failure, "the compaction schedule holds until the program ends"),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
    close();
}

void Form3::Command2_Click()
{
    m_controls.clear();
    // Emptying the frequency is enough to switch the schedule off; the held time, day and date
    // keep their texts.
    m_values.strCpctFreq.clear();
    if (QString failure; !m_settings.WriteIni(section, QStringLiteral("Freq"), {}, &failure))
        m_dialogs.message(m_settings.unwritten(failure, "no compaction is scheduled until the program ends"),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace reporter
