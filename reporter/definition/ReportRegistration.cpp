#include "reporter/definition/ReportRegistration.h"

#include "library/LibraryPaths.h"
#include "library/WorkbookFiles.h"
#include "platform/os/FileCopy.h"
#include "platform/workbook/Workbook.h"
#include "reporter/definition/ReportCatalogue.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

namespace reporter {

const QString ReportRegistration::overwriteQuestion = QStringLiteral("The file is already registered. Overwrite?");

namespace {

QString what(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(library::toPath(a), library::toPath(b), error);
}

} // namespace

ReportRegistration::ReportRegistration(Module1& module, platform::Dialogs& dialogs, std::function<QDateTime()> now)
    : m_module(module), m_dialogs(dialogs), m_now(std::move(now))
{
}

std::optional<QString> ReportRegistration::nameProblem(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1String("..")) ||
        fileName.contains(QLatin1Char(',')) || fileName.contains(QLatin1Char('\n')) ||
        fileName.contains(QLatin1Char('\r')) || fileName.contains(QChar(0)))
        return QStringLiteral("The file name \"%1\" cannot name a report: please rename the file without \"/\", "
                              "\"..\", commas or line breaks.")
            .arg(fileName);
    return std::nullopt;
}

ReportRegistration::Registered ReportRegistration::registerWorkbook(const QString& path)
{
    Registered registered;
    if (m_module.strDataLocation.isEmpty()) {
        fail(library::noDataLocationMessage());
        return registered;
    }
    QString fileName = QFileInfo(path).fileName();
    // Refused before anything is written: the report engine must be able to fill the template.
    if (!library::isWorkbookName(path)) {
        fail(QStringLiteral("The file \"%1\" cannot be registered as a report form: it is not an Excel workbook "
                            "(.xlsx or .xlsm). Please save it as an .xlsx workbook first.")
                 .arg(path));
        return registered;
    }
    if (const std::optional<QString> problem = nameProblem(fileName)) {
        fail(*problem);
        return registered;
    }
    const std::optional<QStringList> sheets =
        sheetNames(path, QStringLiteral("The file \"%1\" cannot be registered as a report form: %2"));
    if (!sheets)
        return registered;

    try {
        const library::LibraryPaths paths(m_module.strDataLocation);
        const ReportCatalogue catalogue(m_module.strDataLocation);
        // Linux file names are case-sensitive where the catalogue is not: a report registered again
        // under another case keeps the catalogue's spelling, so that its template stays one file.
        const std::optional<QString> stored = catalogue.storedSpelling(fileName);
        if (stored) {
            if (m_dialogs.message(overwriteQuestion, platform::Icon::Exclamation, platform::Buttons::YesNoDefaultNo) !=
                platform::Answer::Yes) {
                registered.result = Registered::Result::Declined;
                return registered;
            }
            fileName = *stored;
        }
        // The copy comes before the catalogue changes, so that a failed copy leaves the earlier
        // registration whole. A workbook chosen from Report_Forms itself is its own copy.
        QDir().mkpath(paths.reportFormsFolder());
        const QString copy = paths.reportForm(fileName);
        if (!sameFile(path, copy))
            platform::copyFile(library::toPath(path), library::toPath(copy));
        catalogue.addForm(fileName, m_now(), stored.has_value());
        registered.form = makeTemplate(fileName, copy, *sheets);
    } catch (const std::exception& error) {
        fail(QStringLiteral("The report form \"%1\" could not be registered: %2").arg(path, what(error)));
        return registered;
    }
    try {
        reloadReportList(m_module);
    } catch (const std::exception& error) {
        fail(QStringLiteral("The list of registered reports could not be read again: %1").arg(what(error)));
    }
    registered.result = Registered::Result::Ready;
    return registered;
}

std::optional<ReportTemplate> ReportRegistration::openRegistered(const QString& fileName)
{
    try {
        const ReportCatalogue catalogue(m_module.strDataLocation);
        const std::optional<QString> stored = catalogue.storedSpelling(fileName);
        if (!stored) {
            fail(QStringLiteral("The report \"%1\" is not registered any more.").arg(fileName));
            return std::nullopt;
        }
        if (const std::optional<QString> problem = nameProblem(*stored)) {
            fail(*problem);
            return std::nullopt;
        }
        const QString copy = library::LibraryPaths(m_module.strDataLocation).reportForm(*stored);
        const std::optional<QStringList> sheets =
            sheetNames(copy, QStringLiteral("The report form \"%1\" cannot be opened: %2"));
        if (!sheets)
            return std::nullopt;
        return makeTemplate(*stored, copy, *sheets);
    } catch (const std::exception& error) {
        fail(QStringLiteral("The report \"%1\" cannot be opened: %2").arg(fileName, what(error)));
        return std::nullopt;
    }
}

ReportTemplate ReportRegistration::makeTemplate(const QString& fileName, const QString& copy, const QStringList& sheets)
{
    return {fileName, copy, sheets.mid(0, maxSheetNames), sheets};
}

std::optional<QStringList> ReportRegistration::sheetNames(const QString& path, const QString& refusal)
{
    try {
        const std::unique_ptr<platform::Workbook> workbook = platform::Workbook::open(library::toPath(path));
        QStringList names;
        for (const std::string& name : workbook->sheetNames())
            names << QString::fromStdString(name);
        return names;
    } catch (const std::exception& error) {
        fail(refusal.arg(path, what(error)));
        return std::nullopt;
    }
}

void ReportRegistration::fail(const QString& message) const
{
    m_dialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace reporter
