#pragma once
// The report program's main window and start-up object: finds the data library and its report
// catalogue at start-up, loads the settings, the schedule list and the registered reports, shows the
// scheduled reports in a grid, carries the scheduler's two timers, opens the program's other windows
// from its buttons and menus, and hides behind a notification-area icon.
#include "reporter/automation/MailDelivery.h"
#include "reporter/automation/Maintenance.h"
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/automation/Scheduler.h"
#include "reporter/automation/UnattendedDialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"
#include "reporter/core/iniEdit.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class QTimer;

namespace reporter {

class Form10;
class Form14;
class Form3;
class Form4;
class FormDeleteRep;
class FormEditRep;
class ManualReport;
class frmAbout;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The scheduler's interval (both timers).
    static constexpr int timerInterval = 30000; // ms

    Form1(Module1& module, Services& services, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: the settings file and its values, the schedule list, the data library and its
    // report catalogue, the registered report list, then the window shown or hidden. main() runs it
    // once the event loop runs.
    void Form_Load();

    // How the program ends: a start-up that cannot go on, the End menu, the window closed. main()
    // ends the process at once with the status; tests record it. Nothing runs in the window after it.
    using EndProgram = std::function<void(int status)>;
    void setEndProgram(EndProgram endProgram) { m_endProgram = std::move(endProgram); }

    // A second start of the program asks this one to come forward: the box that waits for an
    // answer, else the window, out of the notification area too.
    void comeForward();
    bool ended() const { return m_ended; }
    int exitStatus() const { return m_exitStatus; }

    // The windows and jobs that the buttons and menus start, which other parts of the program
    // provide. An item stays disabled until its opener is set, so that none does nothing silently.
    enum class Opener {
        CreateReport,    // "Create report now"
        ScheduleList,    // Form5, modal; the grid is refilled after it
        EmailAccount,    // Form4
        CompactNow,      // compaction now
        CompactSchedule, // Form3
        BackupNow,       // backup now
        BackupSchedule,  // Form14
        RegisterNew,     // FormRegNewRep, modal
        EditReport,      // FormEditRep
        DeleteReport,    // FormDeleteRep
    };
    void setOpener(Opener which, std::function<void()> open);

    // The folder chooser, also for the backup; "" when cancelled.
    QString BrowseFolder();
    // Refills the grid from the schedule list in memory.
    void FillMainGrid();
    // The settings file of this program.
    const iniEdit& settings() const { return m_ini; }

    // Whether a notification area exists; a test sets it. Without one, hiding minimises the window
    // and says why, once in the program's run.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    static const QString minimisedWithoutTray;

    // The scheduler's timers, and the jobs it starts, which the engine, the mail, the compaction and
    // the backup provide. Its failures are shown without blocking and written to standard error.
    QTimer* timer1() const { return Timer1; }
    QTimer* timer2() const { return Timer2; }
    ScheduledJobs& scheduledJobs() { return m_jobs; }
    // Tells the user without waiting for an answer, as unattended work does: in the notice window
    // and on standard error.
    void notifyUnattended(const QString& message);
    // Both timers' interval; shorter than timerInterval only where a test drives the built program.
    void setTimerInterval(int milliseconds);
    // The maintenance jobs (compaction, backup) and the mail delivery, for the scheduler as for the
    // menus: one of each for the program's life.
    Maintenance& maintenance() { return *m_maintenance; }
    MailDelivery& mailDelivery() { return *m_mailDelivery; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Buttons.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // Menus.
    void MDataLoc_Click();
    void MEnd_Click();
    void MScheduleReport_Click();
    void MRegisterNew_Click();
    void MEditReport_Click();
    void MDeleteReport_Click();
    void MEmailAccount_Click();
    void MCompactNow_Click();
    void MCompactSchedule_Click();
    void MBackupNow_Click();
    void MBackupSchedule_Click();
    void MHelp2_Click();
    void MAbout_Click();
    void MRestore_Click();
    // Timers.
    void Timer1_Timer();
    void Timer2_Timer();

    // Start-up pieces.
    bool chooseLocationAtStartup();
    bool askForNewLocation();
    void prepareLibrary();
    void loadReportList();
    void showAtStart();
    void reportStartupFailure(const QString& what, const std::exception& error);

    // Notification-area icon.
    void AddTrayIcon();
    void RemoveTrayIcon();
    void hideToTray();

    void open(Opener which);
    void wireOpeners();
    // `closed`, when given, is called once the registration window has closed.
    void showRegistration(std::function<void()> closed = {});
    void showForm4(bool modal);
    void endProgram(int status);
    void buildControls();
    void buildMenus();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);

    Module1& m_module;
    Services& m_services;
    iniEdit m_ini;
    EndProgram m_endProgram;
    bool m_ended = false;
    int m_exitStatus = 0;
    bool m_trayAvailable;
    bool m_toldMinimised = false; // minimisedWithoutTray has been said
    ScheduledJobs m_jobs;
    std::unique_ptr<ManualReport> m_manualReport; // "Create report now"
    ScheduleWindowHooks m_scheduleHooks;
    Scheduler m_scheduler;
    std::map<Opener, std::function<void()>> m_openers;
    std::map<Opener, std::vector<QAction*>> m_openerActions;
    std::map<Opener, QPushButton*> m_openerButtons;

    // Unattended work's messages, shown without blocking.
    UnattendedDialogs m_unattendedDialogs{*this, m_services.clock};
    std::unique_ptr<Maintenance> m_maintenance;
    Form10* m_form10 = nullptr; // the dial-up status window of the mail delivery
    std::unique_ptr<MailDelivery> m_mailDelivery;
    // The windows that the menus show without waiting: one of each, brought forward when shown again.
    QPointer<Form4> m_form4;
    QPointer<Form3> m_form3;
    QPointer<Form14> m_form14;
    QPointer<FormEditRep> m_formEditRep;
    QPointer<FormDeleteRep> m_formDeleteRep;
    QPointer<frmAbout> m_frmAbout;

    // Controls.
    QPushButton* Command1 = nullptr; // "Create report now"
    QPushButton* Command2 = nullptr; // "Hide application to task bar"
    QPushButton* Command3 = nullptr; // "Schedule auto reporting"
    QPushButton* Command4 = nullptr; // "Register new report"
    QLabel* Label1 = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    std::array<QFrame*, 2> Line1{};
    QTimer* Timer1 = nullptr; // the scheduler
    QTimer* Timer2 = nullptr; // switches Timer1 back on
    QSystemTrayIcon* m_trayIcon = nullptr;
    std::optional<QPoint> m_placeBeforeTray; // where the frame stood when the window went to the tray

    // Menus.
    QMenu* MFile = nullptr;
    QAction* MDataLoc = nullptr;
    QAction* MBar1 = nullptr;
    QAction* MEnd = nullptr;
    QMenu* MAutoReport = nullptr;
    QAction* MScheduleReport = nullptr;
    QAction* MBar2 = nullptr;
    QMenu* MScheduleOption = nullptr;
    QAction* MEmailAccount = nullptr;
    QMenu* MTools = nullptr;
    QMenu* MCompact = nullptr;
    QAction* MCompactNow = nullptr;
    QAction* MCompactSchedule = nullptr;
    QMenu* MBackup = nullptr;
    QAction* MBackupNow = nullptr;
    QAction* MBackupSchedule = nullptr;
    QMenu* MOption = nullptr;
    QAction* MRegisterNew = nullptr;
    QAction* Mbar5 = nullptr;
    QAction* MEditReport = nullptr;
    QAction* MBar7 = nullptr;
    QAction* MDeleteReport = nullptr;
    QMenu* MHelp = nullptr;
    QAction* MHelp2 = nullptr;
    QAction* MBar4 = nullptr;
    QAction* MAbout = nullptr;
    QMenu* MRestoreMain = nullptr; // the icon's pop-up menu
    QAction* MRestore = nullptr;
    QAction* MBar3 = nullptr;
    QAction* MCancel = nullptr;
};

} // namespace reporter
