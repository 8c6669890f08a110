#include "reporter/automation/MailDelivery.h"

#include "library/ValueText.h"
#include "platform/mail/MailText.h"
#include "platform/os/BesideEventLoop.h"
#include "reporter/automation/EmailOptionFile.h"
#include "reporter/automation/MdlArchive.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace reporter {

namespace {

constexpr int maxDialAttempts = 10;
constexpr int pauseAfterDialError = 3000;
const QString mailErrorPrefix = QStringLiteral("Mail delivery error ");

void letEventsRun()
{
    QCoreApplication::processEvents();
}

void waitInEventLoop(int milliseconds)
{
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QString GetRasErrorText(int code)
{
    switch (code) {
    case 601:
        return QStringLiteral("Could not open port");
    case 602:
        return QStringLiteral("Port already open");
    case 604:
        return QStringLiteral("Incorrect information");
    case 608:
        return QStringLiteral("No device found");
    case 615:
        return QStringLiteral("Could not find port");
    case 629:
        return QStringLiteral("Disconnected by remote computer");
    case 630:
        return QStringLiteral("Disconnected due to hardware problem");
    case 631:
        return QStringLiteral("Disconnected by user");
    case 634:
        return QStringLiteral("Could not log on to remote computer");
    case 638:
        return QStringLiteral("Time out");
    case 646:
        return QStringLiteral("Log on to remote computer is not allowed during this period");
    case 647:
        return QStringLiteral("Can not use this account");
    case 648:
        return QStringLiteral("Password expired");
    case 649:
        return QStringLiteral("No permission to dialup access to remote computer");
    case 650:
        return QStringLiteral("No response from remote access server");
    case 651:
        return QStringLiteral("An error code returened from modem");
    case 666:
        return QStringLiteral("Modem is not working properly");
    case 676:
        return QStringLiteral("Phone line is busy");
    case 677:
        return QStringLiteral("Calling is answered by voice");
    case 678:
        return QStringLiteral("No response");
    case 679:
        return QStringLiteral("Carrier is not detected");
    case 680:
        return QStringLiteral("No dial tone");
    case 691:
        return QStringLiteral("Username or Password is invalid");
    case 692:
        return QStringLiteral("Hardware error occured");
    default:
        return QStringLiteral("Other errors");
    }
}

bool namesMailServer(const QString& strSmtpServer)
{
    return !strSmtpServer.trimmed().isEmpty() && strSmtpServer != QLatin1String("No");
}

MailDelivery::MailDelivery(Parts parts) : pause(waitInEventLoop), m_parts(std::move(parts)) {}

void MailDelivery::report(const QString& text)
{
    m_parts.notices.message(mailErrorPrefix + text, platform::Icon::None, platform::Buttons::Ok);
}

// Reads the option file into the mail variables; the text of what is wrong with it, or "".
QString MailDelivery::checkedOptions(const QString& mailFile, const QString& path)
{
    const std::optional<EmailOptions> options = readEmailOptions(path);
    if (!options)
        return QStringLiteral("The email option file %1 cannot be read or has fewer than three lines.").arg(mailFile);
    strMailTitle = options->title;
    strMailTo = options->to;
    strMailCC = options->cc;
    strMailBody = options->body;
    m_zip = options->zip;

    if (platform::hasLineBreak(strMailTitle) || platform::hasLineBreak(strMailTo) || platform::hasLineBreak(strMailCC))
        return QStringLiteral("The email option file %1 holds a control character in its title or addresses.")
            .arg(mailFile);
    const QStringList to = mailAddresses(strMailTo);
    const QStringList cc = mailAddresses(strMailCC);
    if (const QString bad = firstNonAddress(to + cc); !bad.isEmpty())
        return QStringLiteral("The email option file %1 names \"%2\", which is not a mail address.").arg(mailFile, bad);
    if (to.isEmpty() && cc.isEmpty())
        return QStringLiteral("The email option file %1 names no recipient.").arg(mailFile);
    return {};
}

// Why the report cannot be mailed as `mailFile` asks, or "" when it can, with the mail read from
// the option file.
QString MailDelivery::deliveryProblem(const QString& mailFile, const QString& savedReport)
{
    if (!namesMailServer(m_parts.module.settings.strSmtpServer))
        return QStringLiteral("No mail server is set: the report %1 was not mailed. Set the server by Option - "
                              "Email account.")
            .arg(QFileInfo(savedReport).fileName());
    // An empty path would send a mail without the report.
    if (!QFileInfo(savedReport).isFile())
        return QStringLiteral("The report %1 cannot be found; nothing was mailed.").arg(savedReport);
    const bool plainName = QFileInfo(mailFile).fileName() == mailFile && mailFile != u"." && mailFile != u"..";
    return plainName ? checkedOptions(mailFile, m_parts.settingsFolder() + u'/' + mailFile)
                     : QStringLiteral("The email option file name %1 is not a file name.").arg(mailFile);
}

bool MailDelivery::MailReport(const QString& mailFile, const QString& savedReport)
{
    Module1& module = m_parts.module;
    strDialStatus.clear();

    const QString problem = deliveryProblem(mailFile, savedReport);
    if (!problem.isEmpty()) {
        report(problem);
        return false;
    }

    // The line is hung up by whether this delivery dialled: the setting can change while the zip or
    // the send waits, and a line left up costs money.
    const bool dialled = module.settings.blnUseRas;
    if (dialled) {
        intDialCount = 0;
        while (strDialStatus != u"Connected" && intDialCount < maxDialAttempts) {
            DialUp();
            letEventsRun();
            ++intDialCount;
        }
        if (strDialStatus.startsWith(u"ERROR")) {
            m_parts.notices.message(QStringLiteral("An error occured when trying to connect to mail server by dialup "
                                                   "connection. Please check your dialup connection setting. '") +
                                        strDialStatus + u'\'',
                                    platform::Icon::Exclamation, platform::Buttons::Ok);
            // A failed attempt may have left the line half open.
            m_parts.dialup.Disconnect();
            m_parts.status.close();
            return false;
        }
    }
    // Whatever happens from here, the line goes down and the zip, made for this mail only, goes.
    const auto hangUp = qScopeGuard([&] {
        if (dialled)
            HangUp();
    });
    QString zipFile;
    const auto removeZip = qScopeGuard([&] {
        if (!zipFile.isEmpty())
            QFile::remove(zipFile);
    });

    strMailAttach = savedReport;
    if (m_zip) {
        try {
            const ArcBusyGuard busy(module.blnArcBusy);
            zipFile = m_parts.zip(savedReport);
            if (!QFileInfo(zipFile).isFile())
                throw std::runtime_error("the archiver made no zip");
        } catch (const std::exception& error) {
            report(QStringLiteral("The report %1 could not be compressed: %2")
                       .arg(savedReport, QString::fromUtf8(error.what())));
            return false;
        }
        strMailAttach = zipFile;
    }
    return SendReportMail();
}

void MailDelivery::DialUp()
{
    const Module1& module = m_parts.module;
    m_parts.status.showDialling(module.settings.strRasEntry, module.settings.strRasUserName);
    m_parts.status.setStatus(QStringLiteral("Dialing"));
    const int result = m_parts.dialup.Connect(module.settings.strRasEntry, module.settings.strRasUserName,
                                              module.settings.strRasPassWord, platform::Dialup::Synchronous);
    if (result == platform::ras::Refused) {
        m_parts.status.setStatus(QStringLiteral("ERROR"));
        strDialStatus = QStringLiteral("ERROR");
    } else if (result == platform::ras::Connected) {
        m_parts.status.setStatus(QStringLiteral("Connected"));
        strDialStatus = QStringLiteral("Connected");
    } else {
        m_parts.status.setStatus(QStringLiteral("Error : ") + GetRasErrorText(result));
        letEventsRun();
        pause(pauseAfterDialError);
        strDialStatus = QStringLiteral("ERROR : ") + GetRasErrorText(result);
    }
}

void MailDelivery::HangUp()
{
    m_parts.status.setStatus(QStringLiteral("Disconnecting"));
    m_parts.dialup.Disconnect();
    m_parts.status.close();
}

bool MailDelivery::SendReportMail()
{
    const Module1& module = m_parts.module;
    if (strMailTitle.isEmpty())
        strMailTitle = QStringLiteral("Report from Tabularix");
    if (strMailBody.isEmpty())
        strMailBody = QStringLiteral("This report is generated on ") +
                      library::generalDateText(library::DateTimeValue::fromQDateTime(m_parts.clock.now()));
    QString recipients = QString(strMailTo).replace(u',', u'\t');
    if (!strMailCC.isEmpty())
        recipients += QStringLiteral("\tcc\t") + QString(strMailCC).replace(u',', u'\t');

    const QString result = platform::runBesideEventLoop(
        [server = module.settings.strSmtpServer, recipients, from = module.settings.strSmtpFrom, title = strMailTitle,
         body = strMailBody, attachment = strMailAttach, transport = transport] {
            return platform::SendMail(server, recipients, from, title, body, attachment, transport);
        });
    if (!result.isEmpty())
        report(result);
    return result.isEmpty();
}

} // namespace reporter
