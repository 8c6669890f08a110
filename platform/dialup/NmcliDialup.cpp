#include "platform/dialup/NmcliDialup.h"

#include "platform/os/Folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QTimer>

#include <utility>

namespace platform {

namespace {

struct Run {
    bool started = false;
    bool finished = false; // ended by itself, not killed and not crashed
    int exitStatus = -1;
    QString output;
    QString errors;
};

// Runs nmcli and waits for it in an event loop of its own, so the program's windows and timers go on
// while it works. nmcli is killed when it outlives `timeoutSeconds`.
Run runNmcli(const QString& nmcli, const QStringList& arguments, int timeoutSeconds)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // its messages are read below
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice()); // it never waits for a typed answer

    Run run;
    process.start(nmcli, arguments);
    if (!process.waitForStarted(10000))
        return run;
    run.started = true;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutSeconds * 1000);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(timeoutSeconds * 1000);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitStatus = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The property of each dial-up kind that holds its user name, and those that take its password.
struct Kind {
    const char* type;
    const char* userName;
    QStringList secrets;
};
const Kind kinds[] = {
    {"gsm", "gsm.username", {"gsm.password"}},
    {"cdma", "cdma.username", {"cdma.password"}},
    {"pppoe", "pppoe.username", {"pppoe.password"}},
    {"bluetooth", nullptr, {"gsm.password", "cdma.password"}}, // dial-up over a phone: its modem's settings
    {"vpn", "vpn.user-name", {"vpn.secrets.password"}},
};

const Kind* kindOf(const QString& type)
{
    for (const Kind& kind : kinds)
        if (type == QLatin1String(kind.type))
            return &kind;
    return nullptr;
}

bool canTravelInPasswordFile(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(0));
}

} // namespace

bool isDialupType(const QString& nmcliType)
{
    return kindOf(nmcliType) != nullptr;
}

QStringList splitTerseLine(const QString& line)
{
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == u':')
            fields.append(QString());
        else
            fields.back() += line[i];
    }
    return fields;
}

int rasCodeOfNmcliExit(int exitStatus, const QString& errorOutput)
{
    switch (exitStatus) {
    case 0:
        return ras::Connected;
    case 2: // nmcli did not take its arguments
        return ras::Refused;
    case 3:
        return ras::TimeOut;
    case 4: {
        const QString text = errorOutput.toLower();
        if (text.contains(u"secret") || text.contains(u"password") || text.contains(u"auth"))
            return ras::AuthenticationFailed;
        if (text.contains(u"device"))
            return ras::NoDeviceFound;
        return ras::NoResponse;
    }
    case 8: // NetworkManager is not running
        return ras::NoDeviceFound;
    case 10: // no such connection
        return ras::CouldNotFindPort;
    default:
        return ras::UnknownError;
    }
}

NmcliDialup::NmcliDialup(Settings settings) : m_settings(std::move(settings)) {}

QStringList NmcliDialup::GetEntries()
{
    const Run run = runNmcli(m_settings.nmcli, {"-t", "-f", "NAME,TYPE", "connection", "show"}, 30);
    if (!run.started)
        throw DialupError("The dial-up entries cannot be listed: " + m_settings.nmcli.toStdString() +
                          " cannot be started.");
    if (!run.finished || run.exitStatus != 0)
        throw DialupError("The dial-up entries cannot be listed: " + run.errors.trimmed().toStdString());
    QStringList entries;
    for (const QString& line : run.output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = splitTerseLine(line);
        if (fields.size() == 2 && !fields[0].isEmpty() && isDialupType(fields[1]))
            entries.append(fields[0]);
    }
    return entries;
}

void NmcliDialup::removeLeftPasswordFiles() const
{
    // A program that ended during a dial left its password file: one older than the longest dial
    // can belong to no dial still running.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-(m_settings.dialTimeoutSeconds + 60));
    const QDir folder(m_settings.secretsFolder);
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("dialup-*")}, QDir::Files | QDir::Hidden)) {
        if (!file.isSymLink() && file.lastModified() < before)
            QFile::remove(file.filePath());
    }
}

int NmcliDialup::Connect(const QString& entry, const QString& userName, const QString& password, int type)
{
    if (type != Synchronous || entry.isEmpty() || !canTravelInPasswordFile(password) ||
        !isPrivateFolder(m_settings.secretsFolder))
        return ras::Refused;
    const auto code = [](const Run& run) {
        if (!run.started)
            return ras::Refused;
        return run.finished ? rasCodeOfNmcliExit(run.exitStatus, run.errors) : ras::TimeOut;
    };

    const Run typeRun =
        runNmcli(m_settings.nmcli, {"-t", "-g", "connection.type", "connection", "show", "id", entry}, 30);
    if (!typeRun.finished || typeRun.exitStatus != 0)
        return code(typeRun);
    const Kind* kind = kindOf(typeRun.output.trimmed());
    if (!kind)
        return ras::CouldNotFindPort; // a connection, but none that dials

    // nmcli takes no user name with the call: the entry keeps it, so a different one is stored first.
    if (!userName.isEmpty() && kind->userName) {
        const QString property = QLatin1String(kind->userName);
        const Run current = runNmcli(m_settings.nmcli, {"-t", "-g", property, "connection", "show", "id", entry}, 30);
        if (!current.finished || current.exitStatus != 0)
            return code(current);
        if (current.output.trimmed() != userName) {
            const Run modify =
                runNmcli(m_settings.nmcli, {"connection", "modify", "id", entry, property, userName}, 30);
            if (!modify.finished || modify.exitStatus != 0)
                return code(modify);
        }
    }

    removeLeftPasswordFiles();
    QTemporaryFile secrets(m_settings.secretsFolder + QStringLiteral("/dialup-XXXXXX")); // made 0600
    if (!secrets.open())
        return ras::Refused;
    for (const QString& property : kind->secrets)
        secrets.write((property + u':' + password + u'\n').toUtf8());
    if (!secrets.flush())
        return ras::Refused;
    const Run up = runNmcli(m_settings.nmcli,
                            {"--wait", QString::number(m_settings.dialTimeoutSeconds), "connection", "up", "id", entry,
                             "passwd-file", secrets.fileName()},
                            m_settings.dialTimeoutSeconds + 30);
    secrets.remove();

    const int result = code(up);
    // An attempt cut short may still bring the link up later, so hanging up takes it down too.
    if (result == ras::Connected || (up.started && !up.finished))
        m_connected = entry;
    return result;
}

void NmcliDialup::Disconnect()
{
    if (m_connected.isEmpty())
        return;
    runNmcli(m_settings.nmcli, {"connection", "down", "id", m_connected}, 30);
    m_connected.clear();
}

} // namespace platform
