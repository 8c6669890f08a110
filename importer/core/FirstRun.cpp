#include "importer/core/FirstRun.h"

#include "importer/core/ProgramName.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "platform/os/Diagnostic.h"
#include "platform/os/FileCopy.h"
#include "platform/os/TextBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>
#include <string>

namespace encoder {

namespace {

const QString markerName = QStringLiteral("AddIn");
const QString desktopEntryName = QStringLiteral("Tabularix_Encoder.desktop");
const QString desktopTemplateName = QStringLiteral("Tabularix_Encoder.desktop.in");
const QString installerName = QStringLiteral("TabularixAddIn_Setup.xls");

// The places in the desktop entry template that the program's own path and folder fill.
const QString execPlaceholder = QStringLiteral("@ENCODER_EXEC@");
const QString folderPlaceholder = QStringLiteral("@ENCODER_FOLDER@");

const QString installingText =
    QStringLiteral("Since this is the first time to open Tabularix Encoder, this will install Tabularix AddIn to your "
                   "Microsoft Excel. When Excel asks to Enable Macro, please accept. Please close Excel after you will "
                   "place new command button to the tool bar.");
const QString askProgramText = QStringLiteral("Please specify Microsoft Excel installed folder");
// A spreadsheet program here has no ".exe", so the chooser shows every file.
const QString programFilter = QStringLiteral("Microsoft Excel Application (EXCEL.exe) (*)");

// A path with a line break or another control character cannot be written into a desktop entry
// without changing what the entry says.
void requirePrintable(const QString& path)
{
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            throw std::runtime_error("Cannot write the desktop entry: the path " + platform::nativePath(path) +
                                     " holds a control character");
    }
}

// A value of the desktop entry's string type: a backslash is written "\\".
QString entryString(const QString& text)
{
    requirePrintable(text);
    QString escaped = text;
    return escaped.replace(u'\\', QStringLiteral("\\\\"));
}

// The program's path as one argument of the entry's Exec key: between double quotes, where '"',
// '`', '$' and '\' take a backslash; then written as a string value, and '%' doubled so that it is
// not taken for a field code.
QString execArgument(const QString& path)
{
    requirePrintable(path);
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return entryString(u'"' + quoted + u'"').replace(u'%', QStringLiteral("%%"));
}

QString readTemplate(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the desktop entry template " + platform::nativePath(file) + ": " +
                                 in.errorString().toStdString());
    return QString::fromUtf8(in.readAll());
}

// Starts `program` and waits until it ends, letting window events run meanwhile. A program that
// cannot be started ends the wait at once; the installation goes on either way.
void runUntilClosed(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());

    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.error() == QProcess::FailedToStart)
        platform::writeDiagnostic(
            programName, QStringLiteral("First start: could not start %1: %2").arg(program, process.errorString()));
}

} // namespace

FirstRun::FirstRun(Services& services)
    : m_services(services),
      m_spreadsheetProgram(QStringLiteral("libreoffice")), m_spreadsheetArguments{QStringLiteral("--calc")}
{
}

bool FirstRun::needed() const
{
    try {
        return !QFileInfo::exists(QDir(m_services.folders.settings()).filePath(markerName));
    } catch (const std::exception&) {
        return true; // no settings folder, so no marker
    }
}

void FirstRun::run()
{
    const auto step = [](const char* what, auto&& body) {
        try {
            body();
        } catch (const std::exception& error) {
            platform::writeDiagnostic(programName, QStringLiteral("First start: %1 skipped: %2")
                                                       .arg(QLatin1String(what), QString::fromLocal8Bit(error.what())));
        }
    };
    step("the transient catalogue copy", [this] { copyTransientCatalogue(); });
    step("the desktop entry", [this] { createDesktopShortcut(); });
    step("the add-in installation", [this] { installExcelAddIn(); });
}

void FirstRun::copyTransientCatalogue()
{
    const QString source = QDir(m_services.folders.resources()).filePath(library::layout::formsTemplate);
    platform::copyFile(library::toPath(source), library::toPath(transientCataloguePath()));
}

void FirstRun::createDesktopShortcut()
{
    const QString desktop = m_services.folders.desktop();
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        throw std::runtime_error("The desktop folder " + platform::nativePath(desktop) + " does not exist");
    const QString entry = QDir(desktop).filePath(desktopEntryName);

    // An old entry that is a link goes first, so that the new entry takes its place rather than the
    // place it leads to; a file is replaced whole, or stays as it was when the new one cannot be written.
    if (QFileInfo(entry).isSymLink())
        QFile::remove(entry);

    const QFileInfo program(programPath());
    QString text = readTemplate(QDir(m_services.folders.resources()).filePath(desktopTemplateName));
    text.replace(execPlaceholder, execArgument(program.absoluteFilePath()));
    text.replace(folderPlaceholder, entryString(program.absolutePath()));

    try {
        // Desktops start only entries that are executable.
        platform::replaceFile(entry, text.toUtf8(), 0755, platform::ModeRule::Always);
    } catch (const platform::FileError& error) {
        throw std::runtime_error("Cannot write the desktop entry " + platform::nativePath(entry) + ": " + error.what());
    }
}

void FirstRun::installExcelAddIn()
{
    // The add-in is not part of this system: without its installer there is nothing to install.
    const QString installer = QDir(m_services.folders.resources()).filePath(installerName);
    if (QFileInfo::exists(installer)) {
        platform::Dialogs& dialogs = m_services.dialogs;
        dialogs.message(installingText, platform::Icon::Information, platform::Buttons::Ok);
        QString program = findSpreadsheetProgram();
        QStringList arguments = m_spreadsheetArguments;
        if (program.isEmpty()) {
            dialogs.message(askProgramText, platform::Icon::Information, platform::Buttons::Ok);
            program = dialogs.chooseFile({}, programFilter);
            arguments.clear(); // the default program's options mean nothing to another one
        }
        runUntilClosed(program, arguments << installer);
    }
    // Written whatever the outcome, so that a cancelled or failed installation is not offered again.
    writeMarker();
}

QString FirstRun::transientCataloguePath() const
{
    return QDir(m_services.folders.temporary()).filePath(library::layout::formsCatalogue);
}

void FirstRun::removeTransientCatalogue() const
{
    try {
        QFile::remove(transientCataloguePath());
    } catch (const std::exception&) {
        // No safe temporary folder: no copy can lie there.
    }
}

void FirstRun::setProgramPath(const QString& path)
{
    m_programPath = path;
}

void FirstRun::setSpreadsheetProgram(const QString& program, const QStringList& arguments)
{
    m_spreadsheetProgram = program;
    m_spreadsheetArguments = arguments;
}

QString FirstRun::programPath() const
{
    return m_programPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_programPath;
}

QString FirstRun::findSpreadsheetProgram() const
{
    if (!m_spreadsheetProgram.contains(u'/'))
        return QStandardPaths::findExecutable(m_spreadsheetProgram);
    const QFileInfo program(m_spreadsheetProgram);
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

void FirstRun::writeMarker() const
{
    const QString marker = QDir(m_services.folders.settings()).filePath(markerName);
    QFile out(marker);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write the first-run marker " + platform::nativePath(marker) + ": " +
                                 out.errorString().toStdString());
}

} // namespace encoder
