#include "reporter/core/ReportRun.h"

#include "library/LibraryPaths.h"
#include "library/StampedFiles.h"
#include "library/ValueText.h"
#include "reporter/core/EntryFill.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace reporter {

namespace {

// What killed saves left that no lock guards: earlier versions of the program wrote
// ".<report file>.saving-<digits>" (libzip a temporary of its own beside it) after claiming the
// report's name with an empty file, and a file system that can neither rename without replacing nor
// link still claims a name that way. Such a file unchanged for an hour was left by a kill; an empty
// one under a report's name holds nothing to lose.
void removeUnlockedLeftovers(const QString& folder, const QString& reportFile)
{
    static const QRegularExpression temporary(QStringLiteral(R"(^\..+\.saving-\d+(\.[A-Za-z0-9]{6})?$)"));
    static const QRegularExpression stamp(QStringLiteral(R"(^\(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\))"));
    const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool emptyReport = entry.size() == 0 && name.endsWith(reportFile) &&
                                 name.size() == 21 + reportFile.size() && stamp.match(name).hasMatch();
        if ((emptyReport || temporary.match(name).hasMatch()) && entry.lastModified().toUTC() < anHourAgo)
            QFile::remove(entry.filePath());
    }
}

} // namespace

QString MakeTimeStamp(const platform::Clock& clock)
{
    return library::stampPrefix(clock.now());
}

ReportRequest reportRequest(const QString& dataLocation, const QString& file, std::int64_t id)
{
    const library::LibraryPaths paths(dataLocation);
    return {paths.reportForm(file), paths.reportFolder(file), file, id};
}

ReportRun::ReportRun(Module1& module, const platform::Clock& clock, platform::Dialogs& messages)
    : m_module(module), m_clock(clock), m_messages(messages)
{
    if (m_module.blnReportRunning)
        throw RunFailure(QStringLiteral("Another report is being made. Please try again when it has been saved."));
    m_module.blnReportRunning = true;
}

ReportRun::~ReportRun()
{
    m_workbook.reset();
    m_report.reset();
    m_module.blnReportRunning = false;
}

void ReportRun::open(ReportRequest request)
{
    m_request = std::move(request);
    if (m_request.strReportFormPath.isEmpty())
        throw RunFailure(QStringLiteral("No report is chosen."));
    try {
        library::checkEntryName(m_request.strReportFile);
    } catch (const library::EntryNameError& error) {
        throw RunFailure(QString::fromUtf8(error.what()));
    }
    const library::LibraryPaths paths(m_module.strDataLocation);

    // The output folder may well exist already.
    QDir().mkpath(m_request.strReportFolder);

    try {
        m_report.emplace(library::toPath(paths.reportCatalogue()), platform::Database::Mode::ReadOnly);
        platform::Statement form = m_report->prepare("SELECT [ID] FROM [Form] WHERE [ID]=?");
        form.bind(1, m_request.intReportID);
        if (!form.step())
            throw RunFailure(QStringLiteral("The report %1 (ID %2) is not registered.")
                                 .arg(m_request.strReportFile)
                                 .arg(m_request.intReportID));
        m_entries = loadDataEntries(*m_report, m_request.intReportID);
    } catch (const platform::DbError& error) {
        throw RunFailure(QStringLiteral("The report catalogue %1 cannot be read: %2")
                             .arg(paths.reportCatalogue(), QString::fromUtf8(error.what())));
    }

    try {
        m_workbook = platform::Workbook::open(library::toPath(m_request.strReportFormPath));
    } catch (const platform::WorkbookError& error) {
        throw RunFailure(QString::fromUtf8(error.what()));
    }
}

void ReportRun::fillEntries()
{
    for (const DataEntry& entry : m_entries)
        FillDataArea(entry);
}

void ReportRun::FillDataArea(const DataEntry& entry)
{
    if (!m_workbook)
        throw RunFailure(QStringLiteral("The report form is not open."));
    try {
        const platform::Sheet* sheet = m_workbook->findSheet(entry.strWorkSheet.toStdString());
        if (!sheet)
            throw EntryFault(QStringLiteral("The report form has no worksheet \"%1\".").arg(entry.strWorkSheet));
        if (sheet->isChartSheet())
            throw EntryFault(
                QStringLiteral("The sheet \"%1\" is a chart sheet, which holds no cells.").arg(entry.strWorkSheet));
        const QString datafile = library::LibraryPaths(m_module.strDataLocation).datafile(entry.strDataFrom);
        platform::Database data(library::toPath(datafile), platform::Database::Mode::ReadOnly);
        createScratchTables(data);
        EntryFill fill(data, *m_workbook, sheet->name(), entry, m_messages, m_clock.now().date());
        fill.FillDataArea();
    } catch (const EntryFault& fault) {
        m_messages.alert(QStringLiteral("Data entry %1 (worksheet \"%2\") of %3 was not filled: %4")
                             .arg(entry.intDataNo)
                             .arg(entry.strWorkSheet, m_request.strReportFile, fault.message()));
    } catch (const std::runtime_error& error) {
        // A datafile that is missing or locked, a data form name that is no plain file name, a
        // cell outside the sheet: the entry is skipped, the run goes on.
        m_messages.alert(QStringLiteral("Data entry %1 (worksheet \"%2\") of %3 was not filled: %4")
                             .arg(entry.intDataNo)
                             .arg(entry.strWorkSheet, m_request.strReportFile, QString::fromUtf8(error.what())));
    }
}

QString ReportRun::save()
{
    if (!m_workbook)
        throw RunFailure(QStringLiteral("The report form is not open."));
    const QString& folder = m_request.strReportFolder;
    const QDateTime now = m_clock.now();
    // What runs killed while saving here left; a run saving now holds its temporary locked.
    platform::removeAbandonedCopies(library::toPath(folder));
    removeUnlockedLeftovers(folder, m_request.strReportFile);
    QString path;
    try {
        // Written under a hidden name and named when whole, so a reader never finds a report that
        // will not open under a report's name.
        platform::StagedFile file(library::toPath(folder), m_request.strReportFile.toStdString());
        m_workbook->saveInto(file);
        path = library::publishStamped(file, folder, m_request.strReportFile, now).path;
    } catch (const std::exception& error) {
        throw RunFailure(
            QStringLiteral("The report cannot be saved in %1: %2").arg(folder, QString::fromUtf8(error.what())));
    }
    return path;
}

QString reportSavedMessage(const QString& savedReport, const QString& reportFolder)
{
    // The saved name holds the stamp that the save took, which moves on when a name is taken.
    return QStringLiteral("Report : ") + QFileInfo(savedReport).fileName() +
           QStringLiteral(" is created and saved in ") + reportFolder;
}

RunResult CreateScheduledReport(Module1& module, const ReportRequest& request, const platform::Clock& clock,
                                platform::Dialogs& messages)
{
    RunResult result;
    try {
        ReportRun run(module, clock, messages);
        run.open(request);
        run.fillEntries();
        result.savedReport = run.save();
        result.saved = true;
    } catch (const RunFailure& failure) {
        result.failure = failure.message();
    } catch (const std::exception& error) {
        result.failure = QString::fromUtf8(error.what());
    }
    if (!result.saved)
        messages.alert(QStringLiteral("The report %1 was not made: %2").arg(request.strReportFile, result.failure));
    return result;
}

} // namespace reporter
