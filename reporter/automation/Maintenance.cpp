#include "reporter/automation/Maintenance.h"

#include "reporter/automation/Backup.h"
#include "reporter/automation/Compaction.h"
#include "reporter/automation/Form2.h"
#include "reporter/automation/Notices.h"
#include "reporter/core/DataLocationChoice.h"

#include <QTimer>

#include <memory>

namespace reporter {

namespace {

// Keeps the boxes that a manual job would show while it runs, to be shown when it has ended.
class HeldDialogs : public platform::Dialogs {
public:
    struct Held {
        QString text;
        platform::Icon icon;
        QString title;
    };
    std::vector<Held> held;

    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title = {}) override
    {
        held.push_back({text, icon, title});
        return platform::cancellingAnswer(buttons);
    }
    QString chooseFolder(const QString&) override { return {}; }
    QString chooseFile(const QString&, const QString&) override { return {}; }
    QString prompt(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
};

} // namespace

Maintenance::Maintenance(Module1& module1, platform::Dialogs& dialogs, Notices* notices, const platform::Clock& clock,
                         QString temporaryFolder, QWidget* window, Menu menu)
    : m_module1(module1), m_dialogs(dialogs), m_unattended(notices), m_clock(clock),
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
            writeToStandardError(QStringLiteral("a maintenance job failed unexpectedly: ") +
                                 QString::fromStdString(error.what()));
        } catch (...) {
            writeToStandardError(QStringLiteral("a maintenance job failed unexpectedly"));
        }
    }
    m_running = false;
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
        const std::unique_ptr<Form2> progress = std::make_unique<Form2>(m_window);
        progress->show();
        summary = compactionSummary(compactLibrary(m_module1.strDataLocation, *progress), m_module1.strDataLocation);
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
    const QString destination = m_module1.strBackupLocation;
    if (destination.isEmpty())
        return;
    enable(m_menu.MBackupNow, false);
    exclusive([this, destination] { backup(destination, m_unattended, false); });
}

void Maintenance::backup(const QString& destination, platform::Dialogs& reportTo, bool manual)
{
    // A manual backup's boxes (the archiver's "Failed" among them) wait for the job's end.
    HeldDialogs held;
    platform::Dialogs& archiverBoxes = manual ? static_cast<platform::Dialogs&>(held) : reportTo;
    QString failure;
    try {
        makeBackup(m_module1.strDataLocation, destination, m_clock, {archiverBoxes, m_temporaryFolder},
                   m_module1.blnArcBusy);
    } catch (const std::exception& error) {
        failure = QStringLiteral("The backup was not made. ") + QString::fromStdString(error.what());
    }
    enable(m_menu.MBackupNow, true);
    for (const HeldDialogs::Held& box : held.held)
        showAfterJob(box.text, box.icon, box.title);
    if (failure.isEmpty())
        return;
    if (manual)
        showAfterJob(failure, platform::Icon::Exclamation);
    else
        reportTo.message(failure, platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace reporter
