#pragma once
// The main window's maintenance jobs: compacting every database and backing the data library up,
// now from the Tools menu or on the schedule, one job at a time. A job that falls due while another
// runs waits for it and runs when it has ended, never inside it.
//
// The database and archive work runs on a worker thread while the window's thread waits in its
// event loop: the progress window moves, the windows repaint and the scheduler's timer goes on.
//
// Manual jobs report in the program's modal boxes, after the job has ended; scheduled ones never
// wait for anyone: their failures go to standard error and to the scheduler's notices.
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

namespace reporter {

class Maintenance {
public:
    // Enables or disables the menu items "Now" of Compact database and Backup data.
    struct Menu {
        std::function<void(bool)> MCompactNow;
        std::function<void(bool)> MBackupNow;
    };

    // `unattended` takes the scheduled jobs' messages, which wait for no one; `window` owns the progress
    // window; `temporaryFolder` is the private temporary folder.
    Maintenance(Module1& module1, platform::Dialogs& dialogs, platform::Dialogs& unattended,
                const platform::Clock& clock, QString temporaryFolder, QWidget* window, Menu menu = {});

    void MCompactNow_Click();      // Tools, Compact database, Now
    void RunScheduledCompaction(); // the scheduler's compaction
    void MBackupNow_Click();       // Tools, Backup data, Now: asks for the folder
    void RunScheduledBackup();     // the scheduler's backup into strBackupLocation

    // True while a job runs: scheduled reports hold back until it has ended.
    bool running() const { return m_running; }
    // Calls `end` once no job runs: at once when none does, else when the running one has ended,
    // so that ending the program never cuts a database or an archive in the middle. Jobs that
    // were waiting to start are dropped. Meanwhile the job's progress window says that the program
    // ends when the job is finished, and no other window takes input.
    void whenIdle(std::function<void()> end);

private:
    // `reportTo` receives a scheduled job's messages; a manual job's wait for the job's end.
    void compact(platform::Dialogs& reportTo, bool manual);
    void backup(const QString& destination, platform::Dialogs& reportTo, bool manual);
    // Runs `job` now, or after the job that is running has ended.
    void exclusive(std::function<void()> job);
    // Shows a manual job's message once the job has ended, so no other job waits for the user.
    void showAfterJob(const QString& text, platform::Icon icon, const QString& title = {});
    void enable(const std::function<void(bool)>& item, bool enabled);

    // The progress window of the job that runs, while it is shown, and the job's name for a user.
    struct Progress {
        QPointer<QWidget> window;
        QString job;
    };
    class ProgressShown {
    public:
        ProgressShown(Progress& progress, QWidget* window, const QString& job) : m_progress(progress)
        {
            m_progress = {window, job};
        }
        ~ProgressShown() { m_progress = {}; }
        ProgressShown(const ProgressShown&) = delete;
        ProgressShown& operator=(const ProgressShown&) = delete;

    private:
        Progress& m_progress;
    };

    Module1& m_module1;
    platform::Dialogs& m_dialogs;
    platform::Dialogs& m_unattended;
    const platform::Clock& m_clock;
    QString m_temporaryFolder;
    QPointer<QWidget> m_window;
    Menu m_menu;
    QObject m_context; // owns the queued messages
    bool m_running = false;
    std::deque<std::function<void()>> m_pending;
    std::function<void()> m_whenIdle;
    Progress m_progress;
};

} // namespace reporter
