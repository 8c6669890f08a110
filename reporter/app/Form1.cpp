#include "reporter/app/Form1.h"

#include "library/DataLocationFile.h"
#include "library/LibraryPaths.h"
#include "platform/ui/HelpPage.h"
#include "platform/ui/HorizontalLine.h"
#include "platform/ui/WindowPlacement.h"
#include "reporter/app/ManualReport.h"
#include "reporter/app/frmAbout.h"
#include "reporter/automation/Form10.h"
#include "reporter/automation/Form14.h"
#include "reporter/automation/Form3.h"
#include "reporter/automation/Form4.h"
#include "reporter/automation/Form5.h"
#include "reporter/automation/MdlArchive.h"
#include "reporter/automation/ScheduleGrid.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/DataLocationChoice.h"
#include "reporter/core/ProgramName.h"
#include "reporter/core/RegisteredReports.h"
#include "reporter/core/ReportCatalogue.h"
#include "reporter/core/ReportRun.h"
#include "reporter/core/SettingsMigration.h"
#include "reporter/core/SettingsValues.h"
#include "reporter/definition/FormDeleteRep.h"
#include "reporter/definition/FormEditRep.h"
#include "reporter/definition/FormRegNewRep.h"

#include "platform/os/StartUpSteps.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace reporter {

const QString Form1::minimisedWithoutTray =
    QStringLiteral("The window is minimised, not hidden: this desktop has no notification area to keep the "
                   "program's icon in.");

namespace {

const char helpFile[] = "Tabularix-Reporter.html";
const char catalogueLostQuestion[] =
    "System database file is lost in specified data location. This might be caused by changing data location "
    "from other PC's installation of Tabularix. Do you change your data location setting now?";

void warn(const std::string& message)
{
    platform::warn(programName, message);
}

template <typename Step> void runStep(const char* name, Step step)
{
    platform::runStep(programName, name, step);
}

} // namespace

Form1::Form1(Module1& module, Services& services, QWidget* parent)
    : QMainWindow(parent), m_module(module), m_services(services), m_ini(services.folders.settingsName()),
      m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable()),
      m_scheduler(module, services.clock, m_jobs, services.folders.settingsName())
{
    m_jobs.notify = [this](const QString& message) { notifyUnattended(message); };
    // A scheduled run reports its own failure.
    m_jobs.CreateScheduledReport = [this](const ReportRequest& request) -> std::optional<QString> {
        const RunResult result = CreateScheduledReport(m_module, request, m_services.clock, m_unattendedDialogs);
        if (!result.saved)
            return std::nullopt;
        return result.savedReport;
    };
    m_jobs.registeredFileName = [this](std::int64_t id) { return registeredFileName(m_module.strDataLocation, id); };
    // The schedule list window offers the mail server window and the report registration when they
    // are provided.
    m_scheduleHooks.showMailServerSettings = [this] { showForm4(true); };
    m_scheduleHooks.registerNewReport = [this](std::function<void()> closed) { showRegistration(std::move(closed)); };
    setObjectName("Form1");
    setWindowTitle("Tabularix - Reporter");
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    buildControls();
    buildMenus();

    // The scheduler runs from the window's creation, start-up included.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(timerInterval);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(timerInterval);
    connect(Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    Timer1->start();

    m_manualReport = std::make_unique<ManualReport>(m_module, m_services, this);
    setOpener(Opener::CreateReport, [this] { m_manualReport->Command1_Click(); });
    // No scheduled job starts inside the user's run, nor beside a compaction or backup that runs on
    // its worker: the jobs that fall due meanwhile wait for their end.
    m_jobs.manualRunInProgress = [this] {
        return m_manualReport->inProgress() || (m_maintenance && m_maintenance->running());
    };

    setOpener(Opener::ScheduleList, [this] {
        auto* list = new Form5(m_module, m_services, m_scheduleHooks, this);
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->setWindowModality(Qt::ApplicationModal);
        connect(list, &QDialog::finished, this, &Form1::FillMainGrid);
        list->show();
        list->Form_Load();
    });
    wireOpeners();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("central");

    Command1 = new QPushButton("Create report now", central);
    Command1->setObjectName("Command1");
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    Command2 = new QPushButton("Hide application to task bar", central);
    Command2->setObjectName("Command2");
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    Command3 = new QPushButton("Schedule auto reporting", central);
    Command3->setObjectName("Command3");
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    Command4 = new QPushButton("Register new report", central);
    Command4->setObjectName("Command4");
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    Label1 = new QLabel("Scheduled reports", central);
    Label1->setObjectName("Label1");
    MSFlexGrid1 = new QTableWidget(central);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    setUpScheduleGrid(MSFlexGrid1);
    Line1 = {platform::horizontalLine(central, "Line1_0"), platform::horizontalLine(central, "Line1_1")};

    auto* buttons = new QGridLayout;
    buttons->addWidget(Command1, 0, 0);
    buttons->addWidget(Command2, 0, 1);
    buttons->addWidget(Command3, 1, 0);
    buttons->addWidget(Command4, 1, 1);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(buttons);
    layout->addWidget(Line1[0]);
    layout->addWidget(Label1);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addWidget(Line1[1]);
    setCentralWidget(central);
    resize(560, 400);

    m_openerButtons = {
        {Opener::CreateReport, Command1}, {Opener::ScheduleList, Command3}, {Opener::RegisterNew, Command4}};
}

QAction* Form1::addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

void Form1::buildMenus()
{
    MFile = menuBar()->addMenu("File(&F)");
    MFile->setObjectName("MFile");
    MDataLoc = addItem(MFile, "MDataLoc", "Data Location(&D)");
    connect(MDataLoc, &QAction::triggered, this, &Form1::MDataLoc_Click);
    MBar1 = MFile->addSeparator();
    MBar1->setObjectName("MBar1");
    MEnd = addItem(MFile, "MEnd", "End(&E)");
    connect(MEnd, &QAction::triggered, this, &Form1::MEnd_Click);

    MAutoReport = menuBar()->addMenu("RazeDozezo(&A)");
    MAutoReport->setObjectName("MAutoReport");
    MScheduleReport = addItem(MAutoReport, "MScheduleReport", "Schedule Report(&S)");
    connect(MScheduleReport, &QAction::triggered, this, &Form1::MScheduleReport_Click);
    MBar2 = MAutoReport->addSeparator();
    MBar2->setObjectName("MBar2");
    MScheduleOption = MAutoReport->addMenu("Option(&O)");
    MScheduleOption->setObjectName("MScheduleOption");
    MEmailAccount = addItem(MScheduleOption, "MEmailAccount", "Email account(&E)");
    connect(MEmailAccount, &QAction::triggered, this, [this] { open(Opener::EmailAccount); });

    MTools = menuBar()->addMenu("Tools(&T)");
    MTools->setObjectName("MTools");
    MCompact = MTools->addMenu("Compact database(&C)");
    MCompact->setObjectName("MCompact");
    MCompactNow = addItem(MCompact, "MCompactNow", "Now(&N)");
    connect(MCompactNow, &QAction::triggered, this, [this] { open(Opener::CompactNow); });
    MCompactSchedule = addItem(MCompact, "MCompactSchedule", "Schedule(&S)");
    connect(MCompactSchedule, &QAction::triggered, this, [this] { open(Opener::CompactSchedule); });
    MBackup = MTools->addMenu("Backup data(&B)");
    MBackup->setObjectName("MBackup");
    MBackupNow = addItem(MBackup, "MBackupNow", "Now(&N)");
    connect(MBackupNow, &QAction::triggered, this, [this] { open(Opener::BackupNow); });
    MBackupSchedule = addItem(MBackup, "MBackupSchedule", "Schedule(&S)");
    connect(MBackupSchedule, &QAction::triggered, this, [this] { open(Opener::BackupSchedule); });
    MOption = MTools->addMenu("Option(&O)");
    MOption->setObjectName("MOption");
    MRegisterNew = addItem(MOption, "MRegisterNew", "Register new report(&R)");
    connect(MRegisterNew, &QAction::triggered, this, &Form1::MRegisterNew_Click);
    Mbar5 = MOption->addSeparator();
    Mbar5->setObjectName("Mbar5");
    MEditReport = addItem(MOption, "MEditReport", "Edit registered report(&E)");
    connect(MEditReport, &QAction::triggered, this, [this] { open(Opener::EditReport); });
    MBar7 = MOption->addSeparator();
    MBar7->setObjectName("MBar7");
    MDeleteReport = addItem(MOption, "MDeleteReport", "Delete registered report(&D)");
    connect(MDeleteReport, &QAction::triggered, this, [this] { open(Opener::DeleteReport); });

    MHelp = menuBar()->addMenu("Help(&H)");
    MHelp->setObjectName("MHelp");
    MHelp2 = addItem(MHelp, "MHelp2", "Tabularix Help(&H)");
    connect(MHelp2, &QAction::triggered, this, &Form1::MHelp2_Click);
    MBar4 = MHelp->addSeparator();
    MBar4->setObjectName("MBar4");
    MAbout = addItem(MHelp, "MAbout", "About(&A)");
    connect(MAbout, &QAction::triggered, this, &Form1::MAbout_Click);

    // The icon's pop-up menu is no item of the menu bar.
    MRestoreMain = new QMenu("Restore Reporter on Desktop", this);
    MRestoreMain->setObjectName("MRestoreMain");
    MRestore = addItem(MRestoreMain, "MRestore", "Restore");
    connect(MRestore, &QAction::triggered, this, &Form1::MRestore_Click);
    MBar3 = MRestoreMain->addSeparator();
    MBar3->setObjectName("MBar3");
    MCancel = addItem(MRestoreMain, "MCancel", "Cancel"); // only closes the pop-up

    m_openerActions = {{Opener::ScheduleList, {MScheduleReport}}, {Opener::EmailAccount, {MEmailAccount}},
                       {Opener::CompactNow, {MCompactNow}},       {Opener::CompactSchedule, {MCompactSchedule}},
                       {Opener::BackupNow, {MBackupNow}},         {Opener::BackupSchedule, {MBackupSchedule}},
                       {Opener::RegisterNew, {MRegisterNew}},     {Opener::EditReport, {MEditReport}},
                       {Opener::DeleteReport, {MDeleteReport}},   {Opener::CreateReport, {}}};
    for (const auto& [which, actions] : m_openerActions) {
        for (QAction* action : actions)
            action->setEnabled(false);
    }
    for (const auto& [which, button] : m_openerButtons)
        button->setEnabled(false);
}

void Form1::setOpener(Opener which, std::function<void()> open)
{
    const bool enabled = static_cast<bool>(open);
    m_openers[which] = std::move(open);
    for (QAction* action : m_openerActions[which])
        action->setEnabled(enabled);
    if (const auto button = m_openerButtons.find(which); button != m_openerButtons.end())
        button->second->setEnabled(enabled);
}

void Form1::open(Opener which)
{
    const auto opener = m_openers.find(which);
    if (opener != m_openers.end() && opener->second)
        opener->second();
}

void Form1::endProgram(int status)
{
    m_ended = true;
    m_exitStatus = status;
    Timer1->stop();
    Timer2->stop();
    const auto end = [this, status] {
        if (m_endProgram)
            m_endProgram(status);
    };
    // A compaction or backup that runs is let finish: ending never cuts a database or an archive. A
    // scheduled one is then kept as made, so that a start within its minute does not make it again.
    const auto afterJob = [this, end] { m_scheduler.whenJobDone(end); };
    if (m_maintenance)
        m_maintenance->whenIdle(afterJob);
    else
        afterJob();
}

// ---- Start-up

void Form1::Form_Load()
{
    m_scheduler.reset();
    runStep("writing the blank settings file", [this] {
        if (!m_ini.exists())
            m_ini.CreateIniTemplate();
    });
    runStep("the older settings files", [this] { MigrateOldSettings(m_services.folders.settings(), m_ini, m_module); });
    m_module.blnInTray = false;
    // Step 5, the dial-up instance: made by main() with the services and held for the program's life.
    runStep("the compaction and backup settings", [this] { readScheduledMaintenance(m_ini, m_module.settings); });
    runStep("the mail server settings", [this] { readMailServer(m_ini, m_module.settings); });
    runStep("the schedule list",
            [this] { m_module.schedules.entries = ScheduleList(m_services.folders.settings()).read(); });
    FillMainGrid();
    runStep("the dial-up settings", [this] { readDialUp(m_ini, m_module.settings); });

    // Named anew after the questions: the folder may have been put aside meanwhile.
    const auto locationFile = [this] { return library::DataLocationFile(m_services.folders.settings()); };
    if (!locationFile().exists()) {
        m_services.dialogs.message("Please specify database location which is made by Tabularix_Encoder, should be "
                                   "folder 'Tabularix_Data'.",
                                   platform::Icon::Information, platform::Buttons::Ok);
        if (!chooseLocationAtStartup())
            return;
        if (m_module.strDataLocation.isEmpty()) {
            endProgram(0);
            return;
        }
        runStep("copying the blank report catalogue",
                [this] { copyBlankReportCatalogue(m_services.folders.resources(), m_module.strDataLocation); });
    }
    runStep("reading the data location", [&] { m_module.strDataLocation = locationFile().read(); });
    runStep("making the report folders", [this] { createReportFolders(m_module.strDataLocation); });
    m_module.strDataLocation = startupLocation(m_module.strDataLocation);

    // From here a failure asks for another location, once.
    bool answeredYes = false;
    try {
        if (!QFileInfo::exists(library::LibraryPaths(m_module.strDataLocation).reportCatalogue())) {
            if (!askForNewLocation())
                return;
            answeredYes = true;
        }
        loadReportList();
    } catch (const std::exception& error) {
        if (answeredYes) {
            reportStartupFailure("read the list of registered reports", error);
        } else {
            warn(std::string("the report catalogue cannot be used: ") + error.what());
            if (!askForNewLocation())
                return;
            try {
                loadReportList();
            } catch (const std::exception& again) {
                reportStartupFailure("read the list of registered reports", again);
            }
        }
    }
    showAtStart();
    m_module.blnArcBusy = false;
}

bool Form1::chooseLocationAtStartup()
{
    if (chooseDataLocation(m_services.dialogs, m_services.folders.settingsName(), m_module.strDataLocation) ==
        LocationChoice::EndProgram) {
        endProgram(0);
        return false;
    }
    return true;
}

// The question of a lost catalogue. No ends the program; Yes lets the user choose a location, and
// puts the blank catalogue and the report folders into the library then in force. False when the
// program ends.
bool Form1::askForNewLocation()
{
    // The folder is named, as the import program names it: a location taken from a relative path, or
    // one that ends in a blank, is not where the user would look.
    QString question = QLatin1String(catalogueLostQuestion);
    if (const QString lookedIn = library::lookedInSentence(m_module.strDataLocation); !lookedIn.isEmpty())
        question += QStringLiteral("\n\n") + lookedIn;
    const platform::Answer answer =
        m_services.dialogs.message(question, platform::Icon::Exclamation, platform::Buttons::YesNo);
    if (answer != platform::Answer::Yes) {
        m_services.dialogs.message("Please find new data location and run this program again.", platform::Icon::None,
                                   platform::Buttons::Ok);
        endProgram(0);
        return false;
    }
    if (!chooseLocationAtStartup())
        return false;
    prepareLibrary();
    return true;
}

void Form1::prepareLibrary()
{
    runStep("copying the blank report catalogue",
            [this] { copyBlankReportCatalogue(m_services.folders.resources(), m_module.strDataLocation); });
    runStep("making the report folders", [this] { createReportFolders(m_module.strDataLocation); });
}

void Form1::loadReportList()
{
    // A list that cannot be read is no list: the old one would name another library's reports.
    m_module.reports.clear();
    reloadReportList(m_module);
    // The grid marks the schedules whose report is not registered once the list is known.
    FillMainGrid();
}

void Form1::reportStartupFailure(const QString& what, const std::exception& error)
{
    m_services.dialogs.message("Could not " + what + ": " + QString::fromStdString(error.what()),
                               platform::Icon::Exclamation, platform::Buttons::Ok);
}

void Form1::showAtStart()
{
    if (startsHidden(m_ini.ReadIni("hide", "HideRet")))
        hideToTray();
    else
        show();
}

// ---- Data location

QString Form1::BrowseFolder()
{
    return browseFolder(m_services.dialogs);
}

void Form1::MDataLoc_Click()
{
    switch (chooseDataLocation(m_services.dialogs, m_services.folders.settingsName(), m_module.strDataLocation)) {
    case LocationChoice::Unchanged:
        return;
    case LocationChoice::EndProgram:
        endProgram(0);
        return;
    case LocationChoice::Changed:
        break;
    }
    // Report IDs belong to their library: the list of the old one would run the wrong definitions.
    try {
        loadReportList();
    } catch (const std::exception& error) {
        m_services.dialogs.message("The registered reports of the new data location could not be read: " +
                                       QString::fromStdString(error.what()),
                                   platform::Icon::Exclamation, platform::Buttons::Ok);
    }
}

// ---- Buttons and menus

void Form1::Command1_Click()
{
    open(Opener::CreateReport);
}

void Form1::Command2_Click()
{
    const platform::Answer answer = m_services.dialogs.message("Do you want to always hide this program when start up?",
                                                               platform::Icon::Information, platform::Buttons::YesNo);
    if (QString failure; !m_ini.WriteIni("hide", "HideRet", answer == platform::Answer::Yes ? "Hide" : "No", &failure))
        m_services.dialogs.message(m_ini.unwritten(failure, "the next start does not know this answer"),
                                   platform::Icon::Exclamation, platform::Buttons::Ok);
    hideToTray();
}

void Form1::Command3_Click()
{
    MScheduleReport_Click();
}

void Form1::Command4_Click()
{
    MRegisterNew_Click();
}

void Form1::MScheduleReport_Click()
{
    open(Opener::ScheduleList);
    FillMainGrid();
}

void Form1::MRegisterNew_Click()
{
    open(Opener::RegisterNew);
}

// ---- The windows and jobs of the menus

namespace {

// Shows a window that the menu shows without waiting: one at a time, brought forward when shown again.
template <typename Window, typename Make> void showSingle(QPointer<Window>& window, Make make)
{
    if (!window) {
        window = make();
        window->setAttribute(Qt::WA_DeleteOnClose);
        platform::placeOver(window, window->parentWidget());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The private temporary folder, "" when there is none that is safe: the archiver then refuses to
// write its list files and a zip fails with a message.
QString temporaryFolderOf(const platform::Folders& folders)
{
    try {
        return folders.temporary();
    } catch (const std::exception& error) {
        warn(std::string("no private temporary folder: ") + error.what());
        return {};
    }
}

} // namespace

void Form1::wireOpeners()
{
    const QString temporaryFolder = temporaryFolderOf(m_services.folders);
    m_maintenance = std::make_unique<Maintenance>(
        m_module, m_services.dialogs, m_unattendedDialogs, m_services.clock, temporaryFolder, this,
        Maintenance::Menu{[this](bool enabled) { MCompactNow->setEnabled(enabled); },
                          [this](bool enabled) { MBackupNow->setEnabled(enabled); }});

    m_form10 = new Form10(this);
    // The report is zipped beside itself; the delivery holds blnArcBusy around the call.
    MailDelivery::Zipper zip = [this, temporaryFolder](const QString& report) {
        const QFileInfo file(report);
        return ZipAndMove(file.fileName(), file.path(), file.path(), {m_unattendedDialogs, temporaryFolder});
    };
    m_mailDelivery = std::make_unique<MailDelivery>(
        MailDelivery::Parts{m_module, m_services.folders.settingsName(), *m_services.objRasDial, *m_form10,
                            m_unattendedDialogs, std::move(zip), m_services.clock});

    // The scheduler's mail, compaction and backup: the delivery and the maintenance report their own
    // failures without blocking.
    m_jobs.MailReport = [this](const QString& mailFile, const QString& savedReport) {
        m_mailDelivery->MailReport(mailFile, savedReport);
    };
    m_jobs.MCompactNow_Click = [this] { m_maintenance->RunScheduledCompaction(); };
    m_jobs.RunScheduledBackup = [this] { m_maintenance->RunScheduledBackup(); };

    setOpener(Opener::RegisterNew, [this] { showRegistration(); });
    setOpener(Opener::EditReport, [this] { MEditReport_Click(); });
    setOpener(Opener::DeleteReport, [this] { MDeleteReport_Click(); });
    setOpener(Opener::EmailAccount, [this] { MEmailAccount_Click(); });
    setOpener(Opener::CompactNow, [this] { MCompactNow_Click(); });
    setOpener(Opener::CompactSchedule, [this] { MCompactSchedule_Click(); });
    setOpener(Opener::BackupNow, [this] { MBackupNow_Click(); });
    setOpener(Opener::BackupSchedule, [this] { MBackupSchedule_Click(); });
}

void Form1::showRegistration(std::function<void()> closed)
{
    // Modal as a window that lets queued events run: the scheduler's ticks go on meanwhile. Opened
    // from a modal window (the schedule list), it is that window's child, so that it stands in front.
    QWidget* modal = QApplication::activeModalWidget();
    auto* registration = new FormRegNewRep(m_module, m_services.dialogs, modal != nullptr ? modal : this);
    registration->setAttribute(Qt::WA_DeleteOnClose);
    registration->setWindowModality(Qt::ApplicationModal);
    if (closed)
        connect(registration, &QDialog::finished, this, std::move(closed), Qt::QueuedConnection);
    registration->show();
}

void Form1::MEditReport_Click()
{
    showSingle(m_formEditRep, [this] { return new FormEditRep(m_module, m_services.dialogs, this); });
}

void Form1::MDeleteReport_Click()
{
    showSingle(m_formDeleteRep, [this] { return new FormDeleteRep(m_module, m_services.dialogs, this); });
}

void Form1::MEmailAccount_Click()
{
    showForm4(false);
}

// The schedule list window shows it modally, the menu without waiting.
void Form1::showForm4(bool modal)
{
    showSingle(m_form4, [this, modal] {
        auto* form = new Form4(m_module.settings, m_ini, m_services.dialogs, *m_services.objRasDial, this);
        if (modal)
            form->setWindowModality(Qt::ApplicationModal);
        return form;
    });
}

void Form1::MCompactNow_Click()
{
    m_maintenance->MCompactNow_Click();
}

void Form1::MCompactSchedule_Click()
{
    showSingle(m_form3, [this] { return new Form3(m_module.settings, m_ini, m_services.dialogs, this); });
}

void Form1::MBackupNow_Click()
{
    m_maintenance->MBackupNow_Click();
}

void Form1::MBackupSchedule_Click()
{
    showSingle(m_form14, [this] { return new Form14(m_module, m_ini, m_services.dialogs, this); });
}

void Form1::MEnd_Click()
{
    endProgram(0);
}

void Form1::MHelp2_Click()
{
    platform::openHelpPage(m_services.dialogs, m_services.opener, this, m_services.folders.resources(),
                           QLatin1String(helpFile));
}

void Form1::MAbout_Click()
{
    showSingle(m_frmAbout, [this] { return new frmAbout(this); });
}

void Form1::FillMainGrid()
{
    fillScheduleGrid(MSFlexGrid1, m_module);
}

// ---- Timers

void Form1::setTimerInterval(int milliseconds)
{
    Timer1->setInterval(milliseconds);
    Timer2->setInterval(milliseconds);
}

// Timer1 stays off while the tick's jobs run (they let window events run, and a tick must never
// start inside another); a tick that met a job's time pauses until Timer2 fires.
void Form1::Timer1_Timer()
{
    Timer1->stop();
    bool met = true;
    try {
        met = m_scheduler.tick();
    } catch (const std::exception& error) {
        // Each job reports its own failure; whatever else fails, the scheduler must not stop for good.
        warn(std::string("a scheduler tick failed: ") + error.what());
    }
    if (m_ended)
        return;
    if (met)
        Timer2->start();
    else
        Timer1->start();
}

void Form1::Timer2_Timer()
{
    Timer1->start();
    Timer2->stop();
}

void Form1::notifyUnattended(const QString& message)
{
    // Unattended work never waits for an answer: the box shows and the scheduler goes on.
    m_unattendedDialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
}

// ---- Notification-area icon

void Form1::hideToTray()
{
    if (!m_trayAvailable) {
        // Without a notification area a hidden window could not be brought back.
        showMinimized();
        if (!m_toldMinimised) {
            m_toldMinimised = true;
            // From the event loop: a start that hides the window has not reached it yet.
            QTimer::singleShot(0, this, [this] {
                m_services.dialogs.message(minimisedWithoutTray, platform::Icon::Information, platform::Buttons::Ok);
            });
        }
        return;
    }
    if (isVisible())
        m_placeBeforeTray = frameGeometry().topLeft();
    hide();
    AddTrayIcon();
}

void Form1::AddTrayIcon()
{
    if (m_trayIcon == nullptr) {
        m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
        m_trayIcon->setObjectName("TrayIcon");
        m_trayIcon->setToolTip("Tabularix Reporter");
        m_trayIcon->setContextMenu(MRestoreMain);
    }
    m_trayIcon->show();
    m_module.blnInTray = true;
}

void Form1::RemoveTrayIcon()
{
    if (m_trayIcon != nullptr)
        m_trayIcon->hide();
    m_module.blnInTray = false;
}

void Form1::MRestore_Click()
{
    RemoveTrayIcon();
    // Shown again, a window can come back shifted by its title bar, or where the window manager
    // first put it: it goes back where the user left it.
    if (m_placeBeforeTray)
        platform::showAgainAt(this, *m_placeBeforeTray);
    else
        showNormal();
    raise();
    activateWindow();
}

void Form1::comeForward()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    MRestore_Click();
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (m_module.blnInTray)
        RemoveTrayIcon();
    QCoreApplication::processEvents();
    QMainWindow::closeEvent(event);
    if (!m_ended)
        endProgram(0);
}

} // namespace reporter
