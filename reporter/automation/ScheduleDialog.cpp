#include "reporter/automation/ScheduleDialog.h"

#include "platform/ui/ChoiceChange.h"
#include "platform/ui/WholeTexts.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/Form8.h"
#include "reporter/automation/ScheduleControls.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/MaintenanceSchedule.h"
#include "reporter/core/RegisteredReports.h"
#include "reporter/core/ScheduleRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace reporter {

namespace {

const QString chooseReport = QStringLiteral("Choose report file name");
const QString chooseFrequency = QStringLiteral("Choose frequency");
const QString noReportName = QStringLiteral("Please choose report file name.");
const QString noFrequency = QStringLiteral("Please choose frequency to make report.");

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, const QString& text)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setEditText(text);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* created = new QLabel(text, parent);
    created->setObjectName(name);
    return created;
}

} // namespace

bool mailServerSetUp(const Settings& settings)
{
    return !settings.strSmtpServer.isEmpty() && settings.strSmtpServer != QLatin1String("No");
}

ScheduleDialog::ScheduleDialog(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_module(module), m_services(services), m_hooks(std::move(hooks))
{
    setWindowTitle("Tabularix - Schedule auto reporting");
    Label1 = label(this, "Label1", "Report file");
    Combo1 = comboBox(this, "Combo1", {}, {});
    Label2 = label(this, "Label2", "Frequency");
    Combo2 = comboBox(this, "Combo2", frequencyList(), {});
    platform::onChoiceChanged(Combo2, this, &ScheduleDialog::Combo2_Click);
    platform::fitText(Combo1, chooseReport);
    platform::fitText(Combo2, chooseFrequency);
    Label3 = label(this, "Label3", "Time to run");
    Combo3 = comboBox(this, "Combo3", hourList(), "00:00");
    Label4 = label(this, "Label4", "Day of the week");
    Combo4 = comboBox(this, "Combo4", weekdayList(), "Sun");
    Label5 = label(this, "Label5", "Date of the month");
    Combo5 = comboBox(this, "Combo5", monthDateList(), "1");
    Check1 = new QCheckBox("Deliver report by email", this);
    Check1->setObjectName("Check1");
    // A click of the user only: setting the box in code opens nothing.
    connect(Check1, &QCheckBox::clicked, this, &ScheduleDialog::emailBoxClicked);
    Command3 = new QPushButton("Option", this);
    Command3->setObjectName("Command3");
    connect(Command3, &QPushButton::clicked, this, &ScheduleDialog::Command3_Click);
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    connect(Command1, &QPushButton::clicked, this, &ScheduleDialog::Command1_Click);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Combo1, 0, 1);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Combo2, 1, 1);
    layout->addWidget(Label3, 2, 0);
    layout->addWidget(Combo3, 2, 1);
    layout->addWidget(Label4, 3, 0);
    layout->addWidget(Combo4, 3, 1);
    layout->addWidget(Label5, 4, 0);
    layout->addWidget(Combo5, 4, 1);
    auto* mail = new QHBoxLayout;
    mail->addWidget(Check1, 1);
    mail->addWidget(Command3);
    layout->addLayout(mail, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons, 6, 0, 1, 2);
    showDayBoxes({});
    platform::giveWindowKeys(this, Command1);
    platform::putKeysIn(Combo1);
    platform::fitTitle(this);
}

bool ScheduleDialog::fillReportList()
{
    m_reports.clear();
    Combo1->clear();
    try {
        m_reports = loadRegisteredReports(m_module.strDataLocation);
    } catch (const std::exception& error) {
        m_services.dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
    }
    for (const RegisteredReport& report : m_reports)
        Combo1->addItem(report.strFile);
    // Filling a box selects its first entry; no report is chosen until the user picks one.
    Combo1->setCurrentIndex(-1);
    return !m_reports.empty();
}

void ScheduleDialog::Combo2_Click()
{
    showDayBoxes(Combo2->currentText());
}

void ScheduleDialog::showDayBoxes(const QString& freq)
{
    const DayBoxes boxes = dayBoxesFor(freq);
    Label4->setVisible(boxes == DayBoxes::Weekday);
    Combo4->setVisible(boxes == DayBoxes::Weekday);
    Label5->setVisible(boxes == DayBoxes::MonthDate);
    Combo5->setVisible(boxes == DayBoxes::MonthDate);
}

void ScheduleDialog::emailBoxClicked(bool checked)
{
    if (!checked)
        return;
    if (!mailServerSetUp(m_module.settings)) {
        m_services.dialogs.message("You can not use this feature because you have not setup mail server setting. "
                                   "Please setup from 'RazeDozezo - Option - email account Menu.",
                                   platform::Icon::Exclamation, platform::Buttons::Ok);
        Check1->setChecked(false);
        return;
    }
    Command3_Click();
}

void ScheduleDialog::Command3_Click()
{
    auto* options = new Form8(m_draft, m_services, this);
    options->setAttribute(Qt::WA_DeleteOnClose);
    options->setWindowModality(Qt::ApplicationModal);
    // A checked box whose options were never stored would make the schedule look mailed while it is not.
    connect(options, &QDialog::finished, this, [this] {
        if (m_draft.strMailFile.isEmpty())
            Check1->setChecked(false);
    });
    options->Form_Load();
    options->show();
}

void ScheduleDialog::refuse(const QString& text, QWidget* box)
{
    m_services.dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
    if (box != nullptr)
        platform::putKeysIn(box);
}

QString ScheduleDialog::dayFor(const QString& freq) const
{
    switch (dayBoxesFor(freq)) {
    case DayBoxes::Weekday:
        return Combo4->currentText();
    case DayBoxes::MonthDate:
        return Combo5->currentText();
    case DayBoxes::None:
        break;
    }
    return {};
}

bool ScheduleDialog::checkSchedule(const QString& fileName)
{
    const QString freq = Combo2->currentText();
    if (const QString refusal = jobRefusal(freq, dayFor(freq), Combo3->currentText(), noFrequency);
        !refusal.isEmpty()) {
        refuse(refusal,
               refusedBox(jobFault(freq, dayFor(freq), Combo3->currentText()), freq, Combo2, Combo3, Combo4, Combo5));
        return false;
    }
    if (!ScheduleList::storable(fileName)) {
        refuse("A comma or a line break cannot be stored in a schedule: \"" + fileName + "\".", Combo1);
        return false;
    }
    return true;
}

void ScheduleDialog::Command1_Click()
{
    if (store())
        accept();
}

// ---- Form6

Form6::Form6(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent)
    : ScheduleDialog(module, services, std::move(hooks), parent)
{
    setObjectName("Form6");
    Combo1->setEditText(chooseReport);
    Combo2->setEditText(chooseFrequency);
    Check1->setToolTip("If this is checked, report will be delivered by email instantly.");
}

void Form6::Form_Load(std::function<void()> loaded)
{
    showDayBoxes({});
    const bool listed = fillReportList();
    Combo1->setEditText(chooseReport);
    const auto ready = [loaded] {
        if (loaded)
            loaded();
    };
    if (listed) {
        ready();
        return;
    }
    const platform::Answer answer =
        m_services.dialogs.message("Before you schedule RazeDozezo, need to register new report by Option - Register "
                                   "new report Menu. Do you want to register new report now?",
                                   platform::Icon::Question, platform::Buttons::YesNo);
    if (answer != platform::Answer::Yes || !m_hooks.registerNewReport) {
        ready();
        return;
    }
    // This window waits unseen while the registration has the keys: shown first, a modal window
    // would take them away from it.
    m_hooks.registerNewReport([self = QPointer<Form6>(this), ready] {
        if (!self)
            return;
        self->fillReportList();
        self->Combo1->setEditText(chooseReport);
        ready();
    });
}

bool Form6::store()
{
    const int chosen = Combo1->currentIndex();
    if (chosen < 0 || Combo1->currentText() != Combo1->itemText(chosen)) {
        refuse(noReportName, Combo1);
        return false;
    }
    const RegisteredReport& report = m_reports[static_cast<std::size_t>(chosen)];
    if (!checkSchedule(report.strFile))
        return false;
    ScheduleEntry entry;
    entry.strFileName = report.strFile;
    entry.intID = report.intID;
    entry.strFreq = Combo2->currentText();
    entry.strDay = dayFor(entry.strFreq);
    entry.strTime = Combo3->currentText();
    entry.strMailFile = Check1->isChecked() ? m_draft.strMailFile : QString();
    try {
        addSchedule(m_module.schedules, ScheduleList(m_services.folders.settings()), entry);
    } catch (const std::exception& error) {
        refuse(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

// ---- Form7

Form7::Form7(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent)
    : ScheduleDialog(module, services, std::move(hooks), parent), m_position(module.schedules.intSchSelected)
{
    setObjectName("Form7");
    // Choosing the report it shows again links a schedule to that registered report; a list only
    // opened, or the box left, keeps the report it has.
    platform::onChoice(Combo1, this, &Form7::Combo1_Click);
}

void Form7::Form_Load()
{
    m_blnReportChanged = false;
    Combo2->setEditText({});
    showDayBoxes({});
    fillReportList();
    if (m_position < 1 || m_position > m_module.schedules.intSchCount())
        return;
    m_draft = m_module.schedules.entries[static_cast<std::size_t>(m_position - 1)];
    Combo1->setEditText(m_draft.strFileName);
    Combo2->setEditText(m_draft.strFreq);
    showDayBoxes(m_draft.strFreq);
    if (dayBoxesFor(m_draft.strFreq) == DayBoxes::Weekday)
        Combo4->setEditText(m_draft.strDay);
    else if (dayBoxesFor(m_draft.strFreq) == DayBoxes::MonthDate)
        Combo5->setEditText(m_draft.strDay);
    Combo3->setEditText(m_draft.strTime);
    Check1->setChecked(!m_draft.strMailFile.isEmpty());
}

void Form7::Combo1_Click()
{
    m_blnReportChanged = true;
}

bool Form7::store()
{
    if (m_position < 1 || m_position > m_module.schedules.intSchCount())
        return false;
    const ScheduleEntry& stored = m_module.schedules.entries[static_cast<std::size_t>(m_position - 1)];
    const int chosen = Combo1->currentIndex();
    // Names come from the report list only: a typed name would become a path.
    const bool picked = m_blnReportChanged && chosen >= 0 && Combo1->currentText() == Combo1->itemText(chosen);
    // A kept report must still be registered under the schedule's ID, or the schedule could never run.
    const bool kept = !m_blnReportChanged && stored.blnValid && Combo1->currentText() == stored.strFileName &&
                      std::any_of(m_reports.begin(), m_reports.end(), [&stored](const RegisteredReport& report) {
                          return report.intID == stored.intID && report.strFile == stored.strFileName;
                      });
    if (Combo1->currentText().isEmpty() || (!picked && !kept)) {
        refuse(noReportName, Combo1);
        return false;
    }
    ScheduleEntry entry = stored;
    if (picked) {
        entry.strFileName = m_reports[static_cast<std::size_t>(chosen)].strFile;
        entry.intID = m_reports[static_cast<std::size_t>(chosen)].intID;
    }
    if (!checkSchedule(entry.strFileName))
        return false;

    entry.blnValid = true;
    entry.strRecord.clear();
    entry.strFreq = Combo2->currentText();
    entry.strDay = dayFor(entry.strFreq);
    entry.strTime = Combo3->currentText();
    entry.strMailFile = Check1->isChecked() ? m_draft.strMailFile : QString();
    try {
        replaceSchedule(m_module.schedules, ScheduleList(m_services.folders.settings()), m_position, entry);
    } catch (const std::exception& error) {
        refuse(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

} // namespace reporter
