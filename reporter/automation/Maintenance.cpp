#include "reporter/automation/Maintenance.h"

#include "platform/os/BesideEventLoop.h"
#include "platform/os/Diagnostic.h"
#include "reporter/automation/Backup.h"
#include "reporter/automation/BackupProgressWindow.h"
#include "reporter/automation/Compaction.h"
#include "reporter/automation/Form2.h"
#include "reporter/core/DataLocationChoice.h"
#include "reporter/core/ProgramName.h"

#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace reporter {

namespace {

// Keeps the boxes that a job's worker would show, to be shown from the window's thread when the job
// has ended.
class HeldDialogs : public platform::RecordingDialogs {
public:
    struct Held {
        QString text;
        platform::Icon icon;
        QString title;
    };
    std::vector<Held> held;

private:
    void record(const QString& text, platform::Icon icon, const QString& title) override
    {
        held.push_back({text, icon, title});
    }
};

// Keeps a window open against its close box: the program's end waits on it.
class RefusesClose : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

// Says in a job's progress window that the program ends once the job is finished, and lets that
// window alone take input meanwhile.
void sayProgramEnds(QWidget* progress, const QString& job)
{
    const int narrower = progress->width();
    auto* notice = new QLabel(QStringLiteral("The program ends when the %1 is finished.").arg(job), progress);
    notice->setObjectName("EndingNotice");
    QFont bold = notice->font();
    bold.setBold(true);
    notice->setFont(bold);
    progress->layout()->addWidget(notice);
    notice->show(); // a child added to a window shown already stays hidden until shown
    progress->installEventFilter(new RefusesClose(progress));
    // Modality takes effect when a window is shown.
    progress->hide();
    progress->setWindowModality(Qt::ApplicationModal);
    // The window widens about its middle to show the notice whole: a window given a minimum width of
    // its own keeps it, and its layout would cut the notice at the right edge.
    progress->setMinimumWidth(std::max(progress->minimumWidth(), progress->minimumSizeHint().width()));
    progress->move(progress->pos() - QPoint((progress->width() - narrower) / 2, 0));
    platform::keepFrameWithinScreen(progress);
    progress->show();
    progress->raise();
    progress->activateWindow();
}

// Shows a job's progress window over the main window, or within the screen while that is hidden.
void showProgress(QWidget* progress, const QWidget* owner)
{
    platform::placeOver(progress, owner);
    progress->show();
}

// Hands the compaction's progress from its worker to the progress window.
class QueuedCompactionProgress : public CompactionProgress {
public:
    explicit QueuedCompactionProgress(Form2* window) : m_window(window) {}
    void phase(const QString& label, const QStringList& files) override
    {
        platform::postToThreadOf(m_window, [window = m_window, label, files] { window->phase(label, files); });
    }
    void at(int index) override
    {
        platform::postToThreadOf(m_window, [window = m_window, index] { window->at(index); });
    }

private:
    Form2* m_window;
};

// Hands the backup's progress from its worker to the progress window; the archive's progress comes
// often, so only a change of a step of the bar is handed on.
class QueuedBackupProgress : public BackupProgress {
public:
    explicit QueuedBackupProgress(BackupProgressWindow* window) : m_window(window) {}
    void preparing(int done, int total) override
    {
        platform::postToThreadOf(m_window, [window = m_window, done, total] { window->preparing(done, total); });
    }
    void zipping(double fraction) override
    {
        const int step = static_cast<int>(fraction * 1000);
        if (step == m_lastStep)
            return;
        m_lastStep = step;
        platform::postToThreadOf(m_window, [window = m_window, fraction] { window->zipping(fraction); });
    }

private:
    BackupProgressWindow* m_window;
    int m_lastStep = -1;
};

} // namespace

Maintenance::Maintenance(Module1& module1, platform::Dialogs& dialogs, platform::Dialogs& unattended,
                         const platform::Clock& clock, QString temporaryFolder, QWidget* window, Menu menu)
    : m_module1(module1), m_dialogs(dialogs), m_unattended(unattended), m_clock(clock),
      m_temporaryFolder(std::move(temporaryFolder)), m_window(window), m_menu(std::move(menu))
{
}

void Maintenance::enable(const std::function<void(bool)>& item, bool enabled)
{
    if (item)
        item(enabled);
}

void Maintenance::exclusive(std::function<void()> job)
{
    m_pending.push_back(std::move(job));
    if (m_running)
        return; // the running job's caller takes it up when that job has ended
    m_running = true;
    while (!m_pending.empty()) {
        const std::function<void()> next = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            next();
        } catch (const std::exception& error) {
            // Each job reports its own failures; one that escapes must not stop the jobs after it.
            platform::writeDiagnostic(programName, QStringLiteral("a maintenance job failed unexpectedly: ") +
                                                       QString::fromStdString(error.what()));
        } catch (...) {
            platform::writeDiagnostic(programName, QStringLiteral("a maintenance job failed unexpectedly"));
        }
    }
    m_running = false;
    if (m_whenIdle)
        std::exchange(m_whenIdle, {})();
}

void Maintenance::whenIdle(std::function<void()> end)
{
    m_pending.clear();
    if (!m_running) {
        end();
        return;
    }
    m_whenIdle = std::move(end);
    if (m_progress.window)
        sayProgramEnds(m_progress.window, m_progress.job);
}

void Maintenance::showAfterJob(const QString& text, platform::Icon icon, const QString& title)
{
    QTimer::singleShot(0, &m_context,
                       [this, text, icon, title] { m_dialogs.message(text, icon, platform::Buttons::Ok, title); });
}

void Maintenance::MCompactNow_Click()
{
    enable(m_menu.MCompactNow, false);
    exclusive([this] { compact(m_dialogs, true); });
}

void Maintenance::RunScheduledCompaction()
{
    enable(m_menu.MCompactNow, false);
    exclusive([this] { compact(m_unattended, false); });
}

void Maintenance::compact(platform::Dialogs& reportTo, bool manual)
{
    QString summary;
    try {
        const std::unique_ptr<Form2> window = std::make_unique<Form2>(m_window);
        showProgress(window.get(), m_window);
        const ProgressShown shown(m_progress, window.get(), QStringLiteral("compaction"));
        QueuedCompactionProgress progress(window.get());
        summary = platform::runBesideEventLoop([strDataLocation = m_module1.strDataLocation, &progress] {
            return runCompaction(strDataLocation, progress);
        });
    } catch (const std::exception& error) {
        summary = QStringLiteral("The databases could not be compacted: ") + QString::fromStdString(error.what());
    }
    enable(m_menu.MCompactNow, true);
    if (summary.isEmpty())
        return;
    if (manual)
        showAfterJob(summary, platform::Icon::Exclamation);
    else
        reportTo.message(summary, platform::Icon::Exclamation, platform::Buttons::Ok);
}

void Maintenance::MBackupNow_Click()
{
    enable(m_menu.MBackupNow, false);
    // The chooser is open before the job begins, so scheduled jobs run while the user chooses.
    const QString destination = browseFolder(m_dialogs);
    if (destination.isEmpty()) {
        enable(m_menu.MBackupNow, true);
        return;
    }
    exclusive([this, destination] { backup(destination, m_dialogs, true); });
}

void Maintenance::RunScheduledBackup()
{
    const QString destination = m_module1.settings.strBackupLocation;
    if (destination.isEmpty())
        return;
    enable(m_menu.MBackupNow, false);
    exclusive([this, destination] { backup(destination, m_unattended, false); });
}

void Maintenance::backup(const QString& destination, platform::Dialogs& reportTo, bool manual)
{
    // The archiver's boxes ("Failed") come from the worker: they are shown once the job has ended.
    HeldDialogs held;
    QString failure;
    BackupResult result;
    try {
        const std::unique_ptr<BackupProgressWindow> window = std::make_unique<BackupProgressWindow>(m_window);
        showProgress(window.get(), m_window);
        const ProgressShown shown(m_progress, window.get(), QStringLiteral("backup"));
        QueuedBackupProgress progress(window.get());
        const ArcBusyGuard busy(m_module1.blnArcBusy);
        result =
            platform::runBesideEventLoop([strDataLocation = m_module1.strDataLocation, destination, &clock = m_clock,
                                          tools = ArchiveTools{held, m_temporaryFolder}, &progress] {
                return makeBackup(strDataLocation, destination, clock, tools, &progress);
            });
    } catch (const std::exception& error) {
        failure = QStringLiteral("The backup was not made. ") + QString::fromStdString(error.what());
    }
    enable(m_menu.MBackupNow, true);
    // The archiver's box says what the failure says already: a failed backup is told once.
    if (failure.isEmpty()) {
        for (const HeldDialogs::Held& box : held.held) {
            if (manual)
                showAfterJob(box.text, box.icon, box.title);
            else
                reportTo.message(box.text, box.icon, platform::Buttons::Ok, box.title);
        }
    }

    const QString text = failure.isEmpty() ? closingMessage(result, manual) : failure;
    const platform::Icon icon =
        failure.isEmpty() && result.leftOut.empty() ? platform::Icon::Information : platform::Icon::Exclamation;
    if (text.isEmpty())
        return;
    if (manual)
        showAfterJob(text, icon);
    else
        reportTo.message(text, icon, platform::Buttons::Ok);
}

} // namespace reporter
