/*
 * Lists the schedules and lets the user add, edit and delete them, one chosen row at a time. The
 * choice is shared through intSchSelected in the module, which counts from 1 while grid rows and
 * entries count from 0. Grid signals keep it in step with the highlight, and FillGrid carries it
 * over a refill. The constructor only builds the window, so the opener must call Form_Load to fill
 * the grid and to raise the mail server question. Add and edit windows report back through their
 * accepted signal, which refills the grid.
 */
#include "reporter/automation/Form5.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/automation/ScheduleGrid.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/ScheduleRules.h"
#include "reporter/core/SettingsValues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace reporter {

Form5::Form5(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_module(module), m_services(services), m_hooks(std::move(hooks)),
      m_ini(services.folders.settingsName())
{
    setObjectName("Form5");
    setWindowTitle("Tabularix - Schedule auto reporting");
    Label1 = new QLabel("Scheduled reporting", this);
    Label1->setObjectName("Label1");
    MSFlexGrid1 = new QTableWidget(this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    setUpScheduleGrid(MSFlexGrid1);
    // Both signals are needed: a click on the row that is already current changes no current cell,
    // so currentCellChanged stays silent there.
    connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { MSFlexGrid1_MouseUp(row); });
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this](int row) { MSFlexGrid1_RowColChange(row); });
    Command1 = new QPushButton("Add new", this);
    Command1->setObjectName("Command1");
    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    Command2 = new QPushButton("Edit", this);
    Command2->setObjectName("Command2");
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2_Click);
    Command3 = new QPushButton("Delete ", this);
    Command3->setObjectName("Command3");
    connect(Command3, &QPushButton::clicked, this, &Form5::Command3_Click);
    Command4 = new QPushButton("OK", this);
    Command4->setObjectName("Command4");
    connect(Command4, &QPushButton::clicked, this, &Form5::Command4_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    buttons->addWidget(Command4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(buttons);
    resize(560, 360);
    platform::giveWindowKeys(this, Command4);
    platform::fitTitle(this);
}

void Form5::Form_Load()
{
    // Set before FillGrid, which highlights the row this names. With no schedules it stays 1,
    // which is past the count of 0, so Edit and Delete refuse.
    m_module.schedules.intSchSelected = 1;
    FillGrid();
    readMailServer(m_ini, m_module.settings);
    if (!m_module.settings.strSmtpServer.isEmpty())
        return;
    const platform::Answer answer = m_services.dialogs.message(
        "If you want to deliver report by email, please setup Mail Server setting before sehcdule reporting. Do you "
        "want to setup now?",
        platform::Icon::Question, platform::Buttons::YesNo);
    if (answer == platform::Answer::Yes) {
        // The hook may be empty, and then nothing opens. Nothing is written on this path, so the
        // question returns at the next opening if still no server is set.
        if (m_hooks.showMailServerSettings)
            m_hooks.showMailServerSettings();
        return;
    }
    // "No" records that the user declined, so that the next opening does not ask again: it reads the
    // file's [smtp] anew, in place of a server held empty.
    if (QString failure; !m_ini.writeKeys("smtp", {{"SMTPServer", "No"}, {"Domain", "No"}, {"From", "No"}}, failure))
        m_services.dialogs.message(m_ini.unwritten(failure, "the question comes again at the next opening"),
                                   platform::Icon::Exclamation, platform::Buttons::Ok);
    else
        m_module.settings.blnSmtpHeld = false;
}

void Form5::FillGrid()
{
    // Filling moves the grid's highlight on its way; the chosen row is highlighted again after it.
    const int chosen = m_module.schedules.intSchSelected;
    // The fill can overwrite intSchSelected through MSFlexGrid1_RowColChange, which is why the
    // choice was copied first.
    fillScheduleGrid(MSFlexGrid1, m_module);
    // A choice of 3 highlights row 2; a choice past the last row, as can follow a deletion,
    // highlights nothing.
    if (chosen >= 1 && chosen <= MSFlexGrid1->rowCount())
        MSFlexGrid1->setCurrentCell(chosen - 1, 0);
}

void Form5::MSFlexGrid1_MouseUp(int row)
{
    m_module.schedules.intSchSelected = row + 1;
}

// The highlighted row is the chosen one, whether a click, the arrow keys or a refill moved it.
void Form5::MSFlexGrid1_RowColChange(int row)
{
    // Qt reports row -1 when no cell is current, as in an emptied grid; the last choice is then
    // kept instead of becoming 0.
    if (row >= 0)
        m_module.schedules.intSchSelected = row + 1;
}

// Takes a window created with new, which deletes itself once closed. show() returns at once, so
// the caller cannot read a result here: an accepted window refills the grid by signal, and a
// cancelled one leaves it as it is.
void Form5::openModal(QDialog* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    connect(window, &QDialog::accepted, this, &Form5::FillGrid);
    window->show();
}

void Form5::Command1_Click()
{
    // Checked before a window is created, so that the user does not fill in a schedule that cannot
    // be kept. The text comes from ScheduleLimitError, so the wording stays in one place.
    if (m_module.schedules.intSchCount() >= Schedules::maxSchedules) {
        m_services.dialogs.message(QString::fromStdString(ScheduleLimitError().what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
        return;
    }
    auto* add = new Form6(m_module, m_services, m_hooks, this);
    // An add appends its schedule, which is then the chosen one; a cancelled add leaves the
    // highlighted row chosen.
    connect(add, &QDialog::accepted, this,
            [this] { m_module.schedules.intSchSelected = m_module.schedules.intSchCount(); });
    // openModal connects FillGrid after the connection above, and Qt runs slots in the order they
    // were connected. Adding to 4 schedules thus sets the choice to 5 first, and FillGrid then
    // highlights row 4.
    add->Form_Load([this, add] { openModal(add); });
}

void Form5::Command2_Click()
{
    if (m_module.schedules.intSchSelected < 1 || m_module.schedules.intSchSelected > m_module.schedules.intSchCount()) {
        m_services.dialogs.message("There is no report to edit. Please add new report.", platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
        return;
    }
    auto* edit = new Form7(m_module, m_services, m_hooks, this);
    edit->Form_Load();
    openModal(edit);
}

void Form5::Command3_Click()
{
    // One copy serves both the question and the deletion, so the schedule the user confirms is the
    // one deleted.
    const int position = m_module.schedules.intSchSelected;
    if (position < 1 || position > m_module.schedules.intSchCount()) {
        m_services.dialogs.message("No scheduled reporting to delete.", platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
        return;
    }
    // The range check above makes position - 1 a valid index: with 3 schedules, positions 1 to 3
    // give entries 0 to 2.
    const auto row =
        scheduleRow(m_module.schedules.entries[static_cast<std::size_t>(position - 1)], knownReports(m_module)).cells;
    const QString question = "You are attempting to delete\nFileName : " + row[1] + "\nSchedule : " + row[2] +
                             "\nTime : " + row[3] + "\n Are you sure to delete this?";
    // Any answer but Yes keeps the schedule, and No is the default button.
    if (m_services.dialogs.message(question, platform::Icon::Exclamation, platform::Buttons::YesNoDefaultNo) !=
        platform::Answer::Yes)
        return;
    // The exception is turned into a message here because Qt does not support exceptions leaving a
    // slot. The refill below runs in either case, so the grid shows what the module holds.
    try {
        deleteSchedule(m_module.schedules, ScheduleList(m_services.folders.settings()), position);
    } catch (const std::exception& error) {
        m_services.dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
    }
    FillGrid();
}

void Form5::Command4_Click()
{
    accept();
}

} // namespace reporter
