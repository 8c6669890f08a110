#pragma once
// The mail delivery of a scheduled report: an optional dial-up first (up to ten attempts, shown in the
// status window), the report zipped when the email option file asks, the mail sent, the zip removed
// and the line hung up. It runs unattended, so its messages never wait for a click (UnattendedDialogs).
#include "platform/dialup/Dialup.h"
#include "platform/mail/SendMail.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"

#include <QString>

#include <functional>

namespace reporter {

// The text of a RAS error code; "Other errors" for a code it does not know.
QString GetRasErrorText(int code);

// Whether a mail server setting names a server to mail through: neither blank nor "No", the mark of
// a mail set-up that the user declined. The delivery mails nothing without one.
bool namesMailServer(const QString& strSmtpServer);

// What the delivery shows while it dials: the status window Form10.
class DialStatus {
public:
    virtual ~DialStatus() = default;
    // Shows the window (where it is, when it is already shown) with the entry and user name.
    virtual void showDialling(const QString& entry, const QString& userName) = 0;
    virtual void setStatus(const QString& status) = 0;
    virtual void close() = 0;
};

class MailDelivery {
public:
    // Zips `report` beside itself and returns the zip's path; throws std::exception on failure.
    // The delivery holds blnArcBusy around the call.
    using Zipper = std::function<QString(const QString& report)>;

    struct Parts {
        Module1& module;
        platform::FolderName settingsFolder; // where the email option files lie
        platform::Dialup& dialup;
        DialStatus& status;
        platform::Dialogs& notices; // unattended: never waits
        Zipper zip;
        const platform::Clock& clock;
    };

    explicit MailDelivery(Parts parts);

    // Form1.MailReport: mails `savedReport` as the email option file `mailFile` (a name in the
    // settings folder) asks. True when the mail server took the mail.
    bool MailReport(const QString& mailFile, const QString& savedReport);

    // The wait after a failed dial (3000 ms); it runs the event loop, so the program stays responsive.
    std::function<void(int milliseconds)> pause;
    platform::MailTransport transport;

    // The outcome of the last dial attempt: "", "Connected", "ERROR" or "ERROR : " and an error text.
    QString strDialStatus;
    int intDialCount = 0;
    // The mail of the last delivery, as read from its option file and completed by the defaults.
    QString strMailTitle, strMailTo, strMailCC, strMailBody, strMailAttach;

private:
    QString deliveryProblem(const QString& mailFile, const QString& savedReport);
    QString checkedOptions(const QString& mailFile, const QString& path);
    void DialUp();
    void HangUp();
    bool SendReportMail();
    void report(const QString& text);

    Parts m_parts;
    bool m_zip = false; // the option file asked for a zip
};

} // namespace reporter
