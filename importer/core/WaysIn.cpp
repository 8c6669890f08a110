#include "importer/core/WaysIn.h"

#include "importer/core/ArchiveCopy.h"

#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "library/WorkbookFiles.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>
#include <utility>

namespace encoder {

namespace {

QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

// The file name as the catalogue holds it. Linux file names are case-sensitive where the catalogue's
// comparison is not, so a dropped SALES.xlsx must reach the datafile and archive folder of Sales.xlsx.
QString registeredSpelling(const QString& strDataLocation, const QString& fileName)
{
    const library::FormsCatalogue catalogue(strDataLocation);
    if (const auto id = catalogue.newestRegistrationId(fileName)) {
        for (const library::FormRegistration& form : catalogue.forms()) {
            if (form.id == *id && form.fileName)
                return *form.fileName;
        }
    }
    return fileName;
}

// Clears a flag when the scope ends, however it ends.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
    ~RunningFlag() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

QString notAWorkbook(const QString& path)
{
    return quoted(path) + " is not an Excel workbook that Tabularix_Encoder can read: please save it as an Excel " +
           "workbook (.xlsx or .xlsm) and try again.";
}

QString GetFileName(const QString& path)
{
    if (path.isEmpty() || path.endsWith(u'/'))
        return {};
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString workbookProblem(const QString& path)
{
    const QString fileName = GetFileName(path);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return quoted(path) + " does not name a workbook file.";
    if (!library::isWorkbookName(fileName))
        return notAWorkbook(path);
    const QFileInfo file(path);
    if (!file.exists())
        return "The workbook " + quoted(path) + " does not exist.";
    if (!file.isFile())
        return quoted(path) + " is not a workbook file.";
    if (!file.isReadable())
        return "The workbook " + quoted(path) + " cannot be read: permission denied.";
    try {
        platform::Workbook::open(library::toPath(path));
    } catch (const platform::NotAWorkbookError&) {
        return notAWorkbook(path);
    } catch (const std::exception& error) {
        return "The workbook " + quoted(path) + " cannot be read. " + QString::fromStdString(error.what());
    }
    return {};
}

int CheckRegisterForm(const QString& strDataLocation, const QString& strNewFile)
{
    return static_cast<int>(library::FormsCatalogue(strDataLocation).countRegistrations(strNewFile));
}

const QString ImportSequence::registerQuestion =
    QStringLiteral("The data format have not registered to Tabularix_Encoder yet. Do you want to register it now?");
const QString ImportSequence::importRunningMessage =
    QStringLiteral("Another workbook is being imported now. Please wait until its import has ended and try again.");

ImportSequence::ImportSequence(Module1& module, Services& services, RegisterWorkbook registerWorkbook,
                               ImportWorkbook importWorkbook)
    : m_module(module), m_services(services), m_registerWorkbook(std::move(registerWorkbook)),
      m_importWorkbook(std::move(importWorkbook))
{
}

bool ImportSequence::refuseWhileRunning()
{
    if (!m_running)
        return false;
    report(importRunningMessage);
    return true;
}

ImportResult ImportSequence::run(const QString& path)
{
    if (refuseWhileRunning())
        return {};
    const RunningFlag running(m_running);
    return runSequence(path);
}

ImportResult ImportSequence::runSequence(const QString& path)
{
    ImportResult result;
    std::optional<ArchiveCopy> copy;
    if (const QString problem = workbookProblem(path); !problem.isEmpty()) {
        report(problem);
        return result;
    }
    const QString fileName = GetFileName(path);
    try {
        if (m_module.strDataLocation.isEmpty())
            throw library::NoDataLocationError();
        if (CheckRegisterForm(m_module.strDataLocation, fileName) == 0) {
            const platform::Answer answer =
                m_services.dialogs.message(registerQuestion, platform::Icon::Question, platform::Buttons::YesNo);
            if (answer != platform::Answer::Yes) {
                result.outcome = ImportOutcome::Declined;
                return result;
            }
            if (!m_registerWorkbook(path)) {
                result.outcome = ImportOutcome::Unfinished;
                return result;
            }
        }
        result.strImportFileName = registeredSpelling(m_module.strDataLocation, fileName);
        copy.emplace(path, m_module.strDataLocation, result.strImportFileName, m_services.clock.now());
        result.dtImportTime = copy->instant();
        result.strArchivePath = copy->path();
    } catch (const library::NoDataLocationError&) {
        report(library::noDataLocationMessage());
        result.outcome = ImportOutcome::Stopped;
        return result;
    } catch (const std::exception& error) {
        report("The workbook " + quoted(path) + " could not be imported. " + QString::fromStdString(error.what()));
        result.outcome = ImportOutcome::Stopped;
        return result;
    }

    bool landed = false;
    try {
        landed = m_importWorkbook(copy->stagedPath(), result.strImportFileName, result.dtImportTime);
    } catch (const std::exception& error) {
        report("The workbook " + quoted(path) + " could not be imported. " + QString::fromStdString(error.what()));
    }
    // The copy is named once its import has been committed, or rolled back and told: a rolled-back
    // import keeps its copy for another try, as a finished one does.
    try {
        copy->publish();
    } catch (const std::exception& error) {
        report("The copy of the workbook " + quoted(path) + " could not be stored. " +
               QString::fromStdString(error.what()));
    }
    result.outcome = landed ? ImportOutcome::Landed : ImportOutcome::Failed;
    return result;
}

void ImportSequence::report(const QString& message)
{
    m_services.dialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace encoder
