/*
 * Checks how a saved report is mailed as an option file describes it, directly or over a dialled
 * line, as it is or zipped. The fixture puts the report and the option file into a temporary
 * folder. MailReport then reads the options, dials if the settings ask for it, zips if the options
 * ask for it, sends, removes the zip and hangs up. The tests compare its result with what the
 * loopback SMTP server, the status window, the notices and the dial-up recorded. A test has to
 * write the option file and set the Module1 settings before it calls MailReport.
 */
#include "reporter/automation/MailDelivery.h"

#include "platform/dialup/NmcliDialup.h"
#include "platform/ui/Dialogs.h"

#include "tests/support/FakeNmcli.h"
#include "tests/support/FileContents.h"
#include "tests/support/LoopbackSmtpServer.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDialup.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace reporter;

namespace {

// The icon is kept with the text because it tells the two kinds of failure apart: a mail error
// comes with Icon::None, a line that could not be dialled with Icon::Exclamation.
struct Notice {
    QString text;
    platform::Icon icon;
};

class RecordingNotices : public platform::RecordingDialogs {
public:
    // In the order of the calls. The tests compare its size with 1, so a failure that is told
    // twice is noticed as well as one that is not told.
    std::vector<Notice> notices;

protected:
    // The third argument is dropped, so the tests in this fixture check only the text and the
    // icon.
    void record(const QString& text, platform::Icon icon, const QString&) override { notices.push_back({text, icon}); }
};

// Form10 as the delivery drives it: one line per call.
class RecordingStatus : public DialStatus {
public:
    void showDialling(const QString& entry, const QString& userName) override
    {
        // Entry and user go into one string, such as "show Office line / user1", so that a single
        // list comparison covers the arguments and the order of the calls.
        events << "show " + entry + " / " + userName;
    }
    void setStatus(const QString& status) override { events << status; }
    void close() override { events << "close"; }
    QStringList events;
};

// The stamp is the time of m_clock, and the parentheses and the four-letter extension have to
// survive both as an attachment name and as the base of the zip's name.
const QString reportName = "(2024-01-05_09-30-12)Sales.xlsx";
// 24 bytes repeated 50 times make 1200. The control bytes and the line that holds a single dot,
// which ends the data of an SMTP mail when it is sent bare, show whether an attachment arrives
// byte for byte.
const QByteArray reportBytes = QByteArray("PK\x03\x04 a saved report\r\n.\r\n").repeated(50);

QByteArray attachmentBytes(const QJsonObject& mail)
{
    // Looks at the first attachment only. A mail without attachments gives an empty array here,
    // because Qt answers an index out of range with an undefined value, so the comparison in the
    // test fails instead of the program.
    return QByteArray::fromBase64(mail["attachments"].toArray().at(0)["data"].toString().toLatin1());
}

QStringList strings(const QJsonValue& array)
{
    // An element that is not a string becomes an empty string, so the length of the list still
    // equals that of the JSON array.
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

QStringList repeated(const QStringList& lines, int times)
{
    // For the nmcli scripts: an attempt of 3 lines repeated 10 times gives the 30 lines that ten
    // failed attempts use up.
    QStringList all;
    for (int i = 0; i < times; ++i)
        all << lines;
    return all;
}

// Holds the servers, folders and recorders of one delivery. GoogleTest builds a new fixture for
// each test, so mails, notices and pauses start empty there, but a test that loops over cases has
// to clear them or count on.
class MailDeliveryTest : public ::testing::Test {
protected:
    MailDeliveryTest()
    {
        // The address of the loopback server, so the mail stays on this machine. Tests of a
        // failing server replace it before they call MailReport.
        m_module.settings.strSmtpServer = m_server.address();
        m_module.settings.strSmtpFrom = "reports@example.org";
        m_module.settings.strRasEntry = "Office line";
        m_module.settings.strRasUserName = "user1";
        m_module.settings.strRasPassWord = "s3cret";
        // The report lies in a folder that itself ends in ".xlsx", so code that looks for the
        // extension in the whole path instead of the file name would go wrong here.
        m_report = m_folder.filePath("Reports/Sales.xlsx/" + reportName);
        writeFile(m_report, reportBytes);
    }

    // The lines of an option file are the title, the To addresses separated by commas, the Cc
    // addresses, and from the fourth line on the body. A last line "ZipComp" asks for a zip and is
    // not part of the body.
    void writeOptions(const QByteArray& content, const QString& name = "M240105-093000")
    {
        writeFile(m_folder.filePath("settings/" + name), content);
    }

    // The zipper stands in for the archiver: it writes "<name without extension>.zip" beside the report.
    QString zipBeside(const QString& report)
    {
        ++m_zipCalls;
        const QFileInfo info(report);
        // completeBaseName cuts at the last dot only: "(2024-01-05_09-30-12)Sales.xlsx" gives
        // "(2024-01-05_09-30-12)Sales.zip".
        const QString zip = info.path() + '/' + info.completeBaseName() + ".zip";
        // The content names its origin: "zipped:" and the first 10 bytes of the report. A test can
        // so tell the zip from the report when it decodes the attachment.
        writeFile(zip, "zipped:" + fileBytes(report).left(10));
        // Remembered because the delivery deletes the file; the tests need the path afterwards to
        // see that it is gone.
        m_zipMade = zip;
        return zip;
    }

    // Wires a delivery to the recorders of the fixture. The dial-up is an argument since the tests
    // differ most in it; the caller keeps it alive for as long as it uses the delivery.
    MailDelivery delivery(platform::Dialup& dialup)
    {
        MailDelivery made({.module = m_module,
                           .settingsFolder = platform::fixedFolder(m_folder.filePath("settings")),
                           .dialup = dialup,
                           .status = m_status,
                           .notices = m_notices,
                           .zip = [this](const QString& report) { return zipBeside(report); },
                           .clock = m_clock});
        // Replaces the wait between attempts by a note of its length, otherwise ten failures at
        // 3000 ms would take half a minute. The lambda holds the fixture and not `made`, so it
        // stays valid when `made` is returned.
        made.pause = [this](int milliseconds) { m_pauses << milliseconds; };
        return made;
    }

    QTemporaryDir m_folder;
    LoopbackSmtpServer m_server;
    Module1 m_module;
    QString m_report;
    RecordingStatus m_status;
    RecordingNotices m_notices;
    // Equals the time in the default mail text, "2024/01/05 09:30:12", which could not be compared
    // with a running clock.
    platform::FixedClock m_clock{QDateTime(QDate(2024, 1, 5), QTime(9, 30, 12))};
    QList<int> m_pauses;
    int m_zipCalls = 0;
    QString m_zipMade;
    // For tests that expect no dialling, or that care only about the hang-up. It still records, so
    // an unexpected call shows up in connects or disconnects.
    RecordingDialup m_noDialling;
};

// The codes are matched one by one and not as a range: 635 lies between two known codes and 600
// and 693 just outside them, and all three give "Other errors", as 0 and the negative -2 do.
TEST(RasErrorText, EveryCodeHasItsTextAndOthersAreOtherErrors)
{
    const std::pair<int, const char*> codes[] = {
        {601, "Could not open port"},
        {602, "Port already open"},
        {604, "Incorrect information"},
        {608, "No device found"},
        {615, "Could not find port"},
        {629, "Disconnected by remote computer"},
        {630, "Disconnected due to hardware problem"},
        {631, "Disconnected by user"},
        {634, "Could not log on to remote computer"},
        {638, "Time out"},
        {646, "Log on to remote computer is not allowed during this period"},
        {647, "Can not use this account"},
        {648, "Password expired"},
        {649, "No permission to dialup access to remote computer"},
        {650, "No response from remote access server"},
        {651, "An error code returened from modem"},
        {666, "Modem is not working properly"},
        {676, "Phone line is busy"},
        {677, "Calling is answered by voice"},
        {678, "No response"},
        {679, "Carrier is not detected"},
        {680, "No dial tone"},
        {691, "Username or Password is invalid"},
        {692, "Hardware error occured"},
        {-2, "Other errors"},
        {0, "Other errors"},
        {600, "Other errors"},
        {635, "Other errors"},
        {693, "Other errors"},
    };
    for (const auto& [code, text] : codes)
        EXPECT_EQ(GetRasErrorText(code), QString(text)) << code;
}

TEST_F(MailDeliveryTest, WithoutDialupTheReportGoesToEveryAddressOfTheOptionFile)
{
    // Two To addresses on the second line and one Cc address on the third. All three have to reach
    // the server as recipients, since the Cc header alone delivers nothing.
    writeOptions("Weekly sales\r\nboss@example.org, team@example.org\r\naudit@example.net\r\nFigures attached.\r\n");
    MailDelivery mail = delivery(m_noDialling);

    EXPECT_TRUE(mail.MailReport("M240105-093000", m_report));

    ASSERT_EQ(m_server.mails().size(), 1);
    const QJsonObject sent = m_server.mails().at(0);
    EXPECT_EQ(sent["mail_from"].toString(), "reports@example.org");
    EXPECT_EQ(strings(sent["rcpt_tos"]), QStringList({"boss@example.org", "team@example.org", "audit@example.net"}));
    EXPECT_EQ(sent["headers"].toObject()["Subject"].toString(), "Weekly sales");
    EXPECT_EQ(sent["headers"].toObject()["Cc"].toString(), "audit@example.net");
    EXPECT_EQ(sent["body"].toString(), "Figures attached.\r\n");
    EXPECT_EQ(sent["attachments"].toArray().at(0)["filename"].toString(), reportName);
    EXPECT_EQ(attachmentBytes(sent), reportBytes);
    // With blnUseRas off a successful delivery is silent: no notice, no status window, no call of
    // the dial-up, not even a hang-up.
    EXPECT_TRUE(m_notices.notices.empty());
    EXPECT_TRUE(m_status.events.isEmpty());
    EXPECT_TRUE(m_noDialling.connects.empty());
    EXPECT_EQ(m_noDialling.disconnects, 0);
    EXPECT_EQ(m_zipCalls, 0);
    EXPECT_TRUE(QFileInfo::exists(m_report));
}

// An empty title line is replaced by a default, but a missing body and an empty one differ. Three
// lines leave the body out and give the generated text; a fourth line, though empty, is a body of
// "\r\n" and is kept.
TEST_F(MailDeliveryTest, EmptyTitleAndBodyTakeTheirDefaults)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString subject;
        QString body;
    };
    const Case cases[] = {
        {"an empty title", "\r\na@example.org\r\n\r\nBody\r\n", "Report from Tabularix", "Body\r\n"},
        {"three lines: no body", "T\r\na@example.org\r\n\r\n", "T", "This report is generated on 2024/01/05 09:30:12"},
        {"an empty fourth line is a body", "T\r\na@example.org\r\n\r\n\r\n", "T", "\r\n"},
    };
    // The server keeps the mails of earlier cases, so the expected number grows by one with each
    // case and back() is the mail of the current one.
    int mailed = 0;
    for (const Case& c : cases) {
        writeOptions(c.content);
        MailDelivery mail = delivery(m_noDialling);
        EXPECT_TRUE(mail.MailReport("M240105-093000", m_report)) << c.name;
        ASSERT_EQ(m_server.mails().size(), ++mailed) << c.name;
        const QJsonObject sent = m_server.mails().back();
        EXPECT_EQ(sent["headers"].toObject()["Subject"].toString(), c.subject) << c.name;
        // Trimmed because line ends at the end of a body may change on the way. The exact text is
        // compared below in strMailBody, which is what tells the empty body of the last case from
        // a missing one.
        EXPECT_EQ(sent["body"].toString().trimmed(), c.body.trimmed()) << c.name;
        EXPECT_EQ(mail.strMailTitle, c.subject) << c.name;
        EXPECT_EQ(mail.strMailBody, c.body) << c.name;
    }
}

TEST_F(MailDeliveryTest, ZipCompSendsTheZipTheArchiverMadeAndRemovesItAfterwards)
{
    writeOptions("T\r\na@example.org\r\n\r\nSee the zip.\r\nZipComp\r\n");
    MailDelivery mail = delivery(m_noDialling);

    EXPECT_TRUE(mail.MailReport("M240105-093000", m_report));

    EXPECT_EQ(m_zipCalls, 1);
    ASSERT_EQ(m_server.mails().size(), 1);
    const QJsonObject sent = m_server.mails().at(0);
    // An ".xlsx" report's zip is named by the archiver, not by cutting four characters off.
    EXPECT_EQ(sent["attachments"].toArray().at(0)["filename"].toString(), "(2024-01-05_09-30-12)Sales.zip");
    // Proves that the content was taken from the zip and not from the report under the zip's name.
    EXPECT_EQ(attachmentBytes(sent), "zipped:" + reportBytes.left(10));
    EXPECT_EQ(sent["body"].toString(), "See the zip.\r\n");
    // The zip is only a means of sending and goes away after the mail; the report itself has to
    // stay.
    EXPECT_FALSE(QFileInfo::exists(m_zipMade));
    EXPECT_TRUE(QFileInfo::exists(m_report));
    EXPECT_FALSE(m_module.blnArcBusy);
}

TEST_F(MailDeliveryTest, AFailedSendIsReportedAndTheZipIsStillRemoved)
{
    // This server turns down the recipient, so the failure comes after the zip was made and the
    // connection stands. Its 550 reply has to appear in the notice.
    LoopbackSmtpServer refusing({.refuse = "rcpt", .certificate = {}, .key = {}});
    m_module.settings.strSmtpServer = refusing.address();
    writeOptions("T\r\na@example.org\r\n\r\nZipComp\r\n");
    MailDelivery mail = delivery(m_noDialling);

    EXPECT_FALSE(mail.MailReport("M240105-093000", m_report));

    ASSERT_EQ(m_notices.notices.size(), 1u);
    EXPECT_TRUE(m_notices.notices[0].text.startsWith("Mail delivery error "))
        << m_notices.notices[0].text.toStdString();
    EXPECT_TRUE(m_notices.notices[0].text.contains("550"));
    EXPECT_EQ(m_notices.notices[0].icon, platform::Icon::None);
    EXPECT_FALSE(QFileInfo::exists(m_zipMade));
    EXPECT_TRUE(refusing.mails().isEmpty());
}

TEST_F(MailDeliveryTest, AnErrorWhileTheMailGoesStillRemovesTheZipAndHangsUp)
{
    // Throws while the failed send is being reported, so the exception leaves MailReport in the
    // middle. The zip, the line and blnArcBusy can then be put right only by code that runs while
    // the stack unwinds.
    class FailingNotices : public platform::RecordingDialogs {
    protected:
        void record(const QString&, platform::Icon, const QString&) override
        {
            throw std::runtime_error("no way to tell");
        }
    } failingNotices;
    LoopbackSmtpServer refusing({.refuse = "rcpt", .certificate = {}, .key = {}});
    m_module.settings.strSmtpServer = refusing.address();
    m_module.settings.blnUseRas = true;
    writeOptions("T\r\na@example.org\r\n\r\nZipComp\r\n");
    RecordingDialup dialup;
    // Put together here because delivery() would pass m_notices. The pause is left as it is: a
    // RecordingDialup without scripted results connects at the first attempt, so there is nothing
    // to wait for.
    MailDelivery mail({m_module, platform::fixedFolder(m_folder.filePath("settings")), dialup, m_status, failingNotices,
                       [this](const QString& report) { return zipBeside(report); }, m_clock});

    EXPECT_THROW(mail.MailReport("M240105-093000", m_report), std::runtime_error);

    EXPECT_EQ(dialup.disconnects, 1);
    EXPECT_FALSE(QFileInfo::exists(m_zipMade));
    EXPECT_FALSE(m_module.blnArcBusy);
}

TEST_F(MailDeliveryTest, AZipThatFailsIsReportedAndNothingIsSent)
{
    writeOptions("T\r\na@example.org\r\n\r\nZipComp\r\n");
    m_module.settings.blnUseRas = true;
    // The zipper throws instead of returning a path. MailReport has to turn that into a single
    // notice with the report's name and the reason, and return false instead of letting the
    // exception out.
    MailDelivery mail({m_module, platform::fixedFolder(m_folder.filePath("settings")), m_noDialling, m_status,
                       m_notices, [](const QString&) -> QString { throw std::runtime_error("disk full"); }, m_clock});
    mail.pause = [](int) {};

    EXPECT_FALSE(mail.MailReport("M240105-093000", m_report));

    EXPECT_TRUE(m_server.mails().isEmpty());
    ASSERT_EQ(m_notices.notices.size(), 1u);
    EXPECT_TRUE(m_notices.notices[0].text.contains(reportName));
    EXPECT_TRUE(m_notices.notices[0].text.contains("disk full"));
    EXPECT_EQ(m_noDialling.disconnects, 1); // the line that was dialled for the mail is hung up
    EXPECT_FALSE(m_module.blnArcBusy);
}

TEST_F(MailDeliveryTest, AZipperThatMakesNoZipIsAFailureNotAMailWithoutTheReport)
{
    writeOptions("T\r\na@example.org\r\n\r\nZipComp\r\n");
    // The zipper returns normally, but no file exists at its path. The delivery has to look for
    // the file before it sends, or the recipient would get a mail without the report.
    MailDelivery mail({m_module, platform::fixedFolder(m_folder.filePath("settings")), m_noDialling, m_status,
                       m_notices, [this](const QString&) { return m_folder.filePath("Reports/never-made.zip"); },
                       m_clock});

    EXPECT_FALSE(mail.MailReport("M240105-093000", m_report));

    EXPECT_TRUE(m_server.mails().isEmpty());
    ASSERT_EQ(m_notices.notices.size(), 1u);
    EXPECT_TRUE(m_notices.notices[0].text.contains("could not be compressed"));
}

TEST_F(MailDeliveryTest, WhatCannotBeMailedIsReportedBeforeAnythingIsDialledOrSent)
{
    struct Case {
        const char* name;
        QString server;
        QString mailFile;
        QByteArray content;
        // Part of the notice that points to the cause: the bad address, the option file's name or
        // the missing server. Without it a case could pass by failing for another reason.
        QString inText;
        // When false, an empty path is handed to MailReport in place of the report.
        bool reportSaved = true;
    };
    const QString good = m_server.address();
    const Case cases[] = {
        {"the declined set-up marker", "No", "M1", "T\r\na@example.org\r\n\r\n\r\n", "No mail server is set"},
        {"no server", "", "M1", "T\r\na@example.org\r\n\r\n\r\n", "No mail server is set"},
        {"a missing option file", good, "M-missing", {}, "M-missing"},
        {"an option file of two lines", good, "M1", "T\r\na@example.org\r\n", "M1"},
        {"a bad To address", good, "M1", "T\r\na@example.org,not an address\r\n\r\n\r\n", "not an address"},
        {"a bad CC address", good, "M1", "T\r\na@example.org\r\nc@x.org\tBcc: spy@x.org\r\n\r\n", "M1"},
        {"no address at all", good, "M1", "T\r\n , \r\n\r\n\r\n", "M1"},
        {"a name that leaves the folder", good, "../M1", "T\r\na@example.org\r\n\r\n\r\n", "../M1"},
        {"no report to attach", good, "M1", "T\r\na@example.org\r\n\r\n\r\n", "nothing was mailed", false},
    };
    // Dialling is switched on so that a check made too late would leave its trace in connects and
    // in the status events.
    m_module.settings.blnUseRas = true;
    for (const Case& c : cases) {
        m_notices.notices.clear();
        m_module.settings.strSmtpServer = c.server;
        // The missing option file has null content and is not written, while an empty QByteArray
        // would still create a file.
        if (!c.content.isNull())
            writeFile(m_folder.filePath("settings/M1"), c.content);
        // A complete option file outside the settings folder, exactly where "../M1" leads. That
        // case is therefore refused for its name and not because the file does not exist.
        writeFile(m_folder.filePath("M1"), "T\r\na@example.org\r\n\r\n\r\n");
        MailDelivery mail = delivery(m_noDialling);
        EXPECT_FALSE(mail.MailReport(c.mailFile, c.reportSaved ? m_report : QString())) << c.name;
        ASSERT_EQ(m_notices.notices.size(), 1u) << c.name;
        EXPECT_TRUE(m_notices.notices[0].text.startsWith("Mail delivery error ")) << c.name;
        EXPECT_TRUE(m_notices.notices[0].text.contains(c.inText))
            << c.name << ": " << m_notices.notices[0].text.toStdString();
    }
    EXPECT_TRUE(m_server.mails().isEmpty());
    EXPECT_TRUE(m_noDialling.connects.empty());
    EXPECT_TRUE(m_status.events.isEmpty());
}

// Adds a scripted nmcli to the fixture, so that the real NmcliDialup is tested together with the
// delivery. Dialling is on and the option file asks for no zip.
class DialledDeliveryTest : public MailDeliveryTest {
protected:
    DialledDeliveryTest()
    {
        m_module.settings.blnUseRas = true;
        writeOptions("T\r\na@example.org\r\n\r\nBody\r\n");
    }
    platform::NmcliDialup nmcliDialup()
    {
        platform::NmcliDialup::Settings settings;
        settings.nmcli = FakeNmcli::program();
        settings.secretsFolder = m_secrets.path();
        return platform::NmcliDialup(settings);
    }
    // One attempt uses three nmcli calls. The first two answers, "gsm" and "user1", are the same
    // throughout; only the third, for bringing the connection up, decides the outcome.
    static QStringList attempt(const QString& up) { return {"0|gsm|", "0|user1|", up}; }

    FakeNmcli m_nmcli;
    QTemporaryDir m_secrets;
};

TEST_F(DialledDeliveryTest, TheFirstAttemptConnectsTheMailGoesAndTheLineIsHungUp)
{
    // Three answers for the attempt and one for the hang-up, hence the 4 calls below, of which
    // calls[3] is the "down".
    m_nmcli.script(attempt("0|Connection successfully activated|") + QStringList{"0||"});
    platform::NmcliDialup dialup = nmcliDialup();
    MailDelivery mail = delivery(dialup);

    EXPECT_TRUE(mail.MailReport("M240105-093000", m_report));

    EXPECT_EQ(m_server.mails().size(), 1);
    EXPECT_EQ(mail.intDialCount, 1);
    EXPECT_EQ(mail.strDialStatus, "Connected");
    EXPECT_EQ(m_status.events,
              QStringList({"show Office line / user1", "Dialing", "Connected", "Disconnecting", "close"}));
    const QList<QStringList> calls = m_nmcli.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[3], QStringList({"connection", "down", "id", "Office line"}));
    EXPECT_TRUE(m_notices.notices.empty());
    EXPECT_TRUE(m_pauses.isEmpty());
}

TEST_F(DialledDeliveryTest, TenFailedAttemptsAreReportedAndNothingIsSent)
{
    struct Case {
        const char* name;
        QString up;
        // Spelt "Error : " here and "ERROR : " in the message, so the two texts need a field each.
        QString status;     // Form10's status after each attempt
        QString dialStatus; // in the message, between single quotes
        // A failure with a RAS code is followed by a pause, after the tenth attempt too, which
        // makes 10. The refused call of -1 goes on to the next attempt without one.
        int pauses;
    };
    const Case cases[] = {
        {"a wrong password (691)", "4||Error: Connection activation failed: Secrets were required, but not provided.",
         "Error : Username or Password is invalid", "ERROR : Username or Password is invalid", 10},
        {"a refused call (-1)", "2||Error: invalid argument", "ERROR", "ERROR", 0},
    };
    for (const Case& c : cases) {
        // A new script and a new call list for each case, so the 30 calls below belong to this
        // case alone.
        FakeNmcli nmcli;
        nmcli.script(repeated(attempt(c.up), 10));
        m_status.events.clear();
        m_notices.notices.clear();
        m_pauses.clear();
        platform::NmcliDialup dialup = nmcliDialup();
        MailDelivery mail = delivery(dialup);

        EXPECT_FALSE(mail.MailReport("M240105-093000", m_report)) << c.name;

        EXPECT_EQ(mail.intDialCount, 10) << c.name;
        // 10 attempts of 3 calls. There is no "down" among them, because NmcliDialup has no
        // connection of its own to take down after the failures.
        EXPECT_EQ(nmcli.calls().size(), 30) << c.name;
        EXPECT_EQ(m_status.events.count(c.status), 10) << c.name;
        EXPECT_EQ(m_status.events.back(), "close") << c.name;
        // Counted, not compared as lists: Qt 6.4 compares two empty lists by memcmp on null pointers,
        // which the sanitizers' build stops as undefined behaviour.
        EXPECT_EQ(m_pauses.size(), c.pauses) << c.name;
        EXPECT_EQ(m_pauses.count(3000), c.pauses) << c.name;
        ASSERT_EQ(m_notices.notices.size(), 1u) << c.name;
        EXPECT_EQ(m_notices.notices[0].text,
                  "An error occured when trying to connect to mail server by dialup connection. Please check your "
                  "dialup connection setting. '" +
                      c.dialStatus + "'")
            << c.name;
        EXPECT_EQ(m_notices.notices[0].icon, platform::Icon::Exclamation) << c.name;
    }
    EXPECT_TRUE(m_server.mails().isEmpty());
}

TEST_F(DialledDeliveryTest, AnUnknownCodeShowsOtherErrorsAndTheNextAttemptMayConnect)
{
    // 3 answers for the failed attempt, 3 for the one that connects and 1 for the hang-up. The
    // window is shown again for the second attempt, and only the failure is followed by a pause.
    m_nmcli.script(attempt("1||Error: odd") + attempt("0||") + QStringList{"0||"});
    platform::NmcliDialup dialup = nmcliDialup();
    MailDelivery mail = delivery(dialup);

    EXPECT_TRUE(mail.MailReport("M240105-093000", m_report));

    EXPECT_EQ(mail.intDialCount, 2);
    EXPECT_EQ(m_status.events,
              QStringList({"show Office line / user1", "Dialing", "Error : Other errors", "show Office line / user1",
                           "Dialing", "Connected", "Disconnecting", "close"}));
    EXPECT_EQ(m_pauses, QList<int>{3000});
    EXPECT_EQ(m_server.mails().size(), 1);
}

TEST_F(MailDeliveryTest, TheLineIsHungUpByWhetherThisDeliveryDialledNotByTheSettingAfterwards)
{
    // The zip waits in the event loop, where the user may switch the dial-up in Form4 or Form9.
    struct Case {
        const char* name;
        bool dialUp;
        int disconnects;
    };
    for (const Case& c : {Case{"switched off meanwhile", true, 1}, Case{"switched on meanwhile", false, 0}}) {
        writeOptions("T\r\na@example.org\r\n\r\nZipComp\r\n");
        m_module.settings.blnUseRas = c.dialUp;
        m_status.events.clear();
        RecordingDialup dialup;
        MailDelivery mail({m_module, platform::fixedFolder(m_folder.filePath("settings")), dialup, m_status, m_notices,
                           [&](const QString& report) {
                               // Flips the setting after the dialling step and before the hang-up.
                               // With dial-up on at the start one disconnect has to follow, with
                               // it off none, whatever the setting says by then.
                               m_module.settings.blnUseRas = !c.dialUp;
                               return zipBeside(report);
                           },
                           m_clock});

        EXPECT_TRUE(mail.MailReport("M240105-093000", m_report)) << c.name;

        EXPECT_EQ(dialup.connects.size(), c.dialUp ? 1u : 0u) << c.name;
        EXPECT_EQ(dialup.disconnects, c.disconnects) << c.name;
        EXPECT_EQ(m_status.events.contains("Disconnecting"), c.dialUp) << c.name;
    }
}

TEST_F(DialledDeliveryTest, AfterTenFailuresTheLineIsHungUpAnyway)
{
    RecordingDialup dialup;
    // Ten results of 691 use up all attempts. The delivery then hangs up once for the whole
    // series, not once for each attempt.
    dialup.results.assign(10, 691);
    MailDelivery mail = delivery(dialup);

    EXPECT_FALSE(mail.MailReport("M240105-093000", m_report));

    EXPECT_EQ(dialup.connects.size(), 10u);
    EXPECT_EQ(dialup.connects[0].entry, "Office line");
    EXPECT_EQ(dialup.connects[0].userName, "user1");
    EXPECT_TRUE(dialup.connects[0].withPassword);
    EXPECT_EQ(dialup.connects[0].type, 1);
    EXPECT_EQ(dialup.disconnects, 1);
}

} // namespace
