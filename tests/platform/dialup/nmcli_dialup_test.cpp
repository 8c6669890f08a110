/*
 * Runs the nmcli dial-up code against a fake nmcli, which plays back scripted replies and records
 * the arguments of each call. A reply is written as exit status, output and error text between
 * bars, and replies are used up in the order of the calls. A dial asks for the entry's type, then
 * its stored user name, changes that name if it differs, and brings the connection up with the
 * password in a file. The tests therefore check both the code returned and the exact sequence of
 * calls, along with the files left in the secrets folder.
 */
#include "platform/dialup/NmcliDialup.h"
#include "platform/dialup/NoDialup.h"
#include "platform/dialup/SystemDialup.h"

#include "tests/support/FakeNmcli.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// nmcli is waited for in an event loop, which needs the application object.
class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override { m_application = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does and
    // are members here, not locals of SetUp.
    int m_argc = 1;
    // Nine letters and the closing null fill the array exactly.
    char m_name[10] = "tabularix";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};
// GoogleTest takes ownership of the environment and deletes it. The variable exists so that the
// registration runs before main.
const auto* const application = ::testing::AddGlobalTestEnvironment(new CoreApplication);

const QStringList typeQuery{"-t", "-g", "connection.type", "connection", "show", "id", "Office line"};
const QStringList userQuery{"-t", "-g", "gsm.username", "connection", "show", "id", "Office line"};
// The colon belongs to the password: in the line gsm.password:s3cret:pw only the first colon
// separates, and the second must arrive unchanged.
const QString password = "s3cret:pw";

TEST(NmcliText, TerseLinesSplitAtUnescapedColons)
{
    EXPECT_EQ(splitTerseLine("Office line:gsm"), QStringList({"Office line", "gsm"}));
    EXPECT_EQ(splitTerseLine(R"(DSL\: fast:pppoe)"), QStringList({"DSL: fast", "pppoe"}));
    EXPECT_EQ(splitTerseLine(R"(back\\slash:vpn)"), QStringList({R"(back\slash)", "vpn"}));
    EXPECT_EQ(splitTerseLine(""), QStringList({""}));
}

TEST(NmcliText, ExitStatusesBecomeRasCodes)
{
    struct Case {
        int status;
        const char* errors;
        int code;
    };
    // Status 4 covers every failed activation, so the error text decides: missing secrets give
    // 691, no device 608, a missing modem 678. Statuses without a meaning of their own, such as 1
    // and 65, fall back to 635.
    const Case cases[] = {
        {0, "", 0},
        {2, "Error: invalid argument", -1},
        {3, "Error: Timeout expired", 638},
        {4, "Error: Connection activation failed: Secrets were required, but not provided.", 691},
        {4, "Error: Connection activation failed: No suitable device found for this connection.", 608},
        {4, "Error: Connection activation failed: The modem could not be found.", 678},
        {8, "Error: NetworkManager is not running.", 608},
        {10, "Error: unknown connection 'x'.", 615},
        {1, "Error: something", 635},
        {65, "", 635},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rasCodeOfNmcliExit(c.status, c.errors), c.code) << c.status << " " << c.errors;
}

class NmcliDialupTest : public ::testing::Test {
protected:
    // Returns a new object each time, which knows of no connection. A test that needs the state
    // after Connect keeps one in a local variable; that hides this method, hence the this-> there.
    NmcliDialup dialup() const
    {
        NmcliDialup::Settings settings;
        settings.nmcli = FakeNmcli::program();
        settings.secretsFolder = m_secrets.path();
        return NmcliDialup(settings);
    }
    // Hidden files are included, so a password file whose name starts with a dot would be noticed.
    // QDir sorts the names, which the comparison of two names below relies on.
    QStringList secretFilesLeft() const { return QDir(m_secrets.path()).entryList(QDir::Files | QDir::Hidden); }

    FakeNmcli m_nmcli;
    QTemporaryDir m_secrets; // 0700, as the user's temporary folder
};

TEST_F(NmcliDialupTest, EntriesAreTheDialupKindsOfConnectionsInNmclisOrder)
{
    m_nmcli.script({R"(0|Office line:gsm\nWired:802-3-ethernet\nDSL\\: fast:pppoe\nHome VPN:vpn\nPhone:bluetooth|)"});
    EXPECT_EQ(dialup().GetEntries(), QStringList({"Office line", "DSL: fast", "Home VPN", "Phone"}));
    EXPECT_EQ(m_nmcli.calls(), QList<QStringList>{QStringList({"-t", "-f", "NAME,TYPE", "connection", "show"})});
}

TEST_F(NmcliDialupTest, NoDialupConnectionsGiveNoEntries)
{
    m_nmcli.script({"0|Wired:802-3-ethernet|"});
    EXPECT_TRUE(dialup().GetEntries().isEmpty());
}

TEST_F(NmcliDialupTest, EntriesThatCannotBeListedThrow)
{
    // A failed listing throws, as an empty list would look like a machine without dial-up entries.
    m_nmcli.script({"8||Error: NetworkManager is not running."});
    EXPECT_THROW(dialup().GetEntries(), DialupError);

    NmcliDialup::Settings missing;
    missing.nmcli = m_secrets.filePath("no-such-nmcli");
    missing.secretsFolder = m_secrets.path();
    EXPECT_THROW(NmcliDialup(missing).GetEntries(), DialupError);
}

TEST_F(NmcliDialupTest, ConnectPassesThePasswordOnlyInAPrivateFileThatIsGoneAfterwards)
{
    // The stored user name equals the one given, so no call to change it comes between the query
    // and the dial.
    m_nmcli.script({"0|gsm|", "0|user1|", "0|Connection successfully activated|"});
    NmcliDialup dialup = this->dialup();

    EXPECT_EQ(dialup.Connect("Office line", "user1", password, Dialup::Synchronous), 0);

    EXPECT_EQ(dialup.connectedEntry(), "Office line");
    const QList<QStringList> calls = m_nmcli.calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], typeQuery);
    EXPECT_EQ(calls[1], userQuery);
    // The file is gone by the time the test looks, so the fake records its rights and content in
    // place of its path: 600, then the line with the password.
    EXPECT_EQ(calls[2], QStringList({"--wait", "90", "connection", "up", "id", "Office line", "passwd-file",
                                     "600 gsm.password:" + password}));
    for (const QStringList& call : calls) {
        // Arguments of a running program can be seen by other users, so the password may appear in
        // none of them. The one after passwd-file is passed over, because the fake puts the file's
        // content there; i == 0 has no argument before it.
        for (qsizetype i = 0; i < call.size(); ++i) {
            if (i == 0 || call[i - 1] != "passwd-file") {
                EXPECT_FALSE(call[i].contains("s3cret")) << call.join(' ').toStdString();
            }
        }
    }
    EXPECT_TRUE(secretFilesLeft().isEmpty());
}

TEST_F(NmcliDialupTest, APasswordFileLeftByAnEarlierRunIsRemovedAtTheNextDial)
{
    // A program ended during a dial leaves its file; one of a dial still running must stay.
    const auto leave = [&](const QString& name, qint64 secondsAgo) {
        QFile file(m_secrets.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("gsm.password:old\n");
        ASSERT_TRUE(file.flush()); // before the time is set: a later write would set it anew
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    };
    // Name and age both count: the hour-old dialup- file goes, the one of 5 seconds may belong to
    // a dial under way and stays, and notes.txt stays although it is old.
    leave("dialup-Ab12Cd", 3600);
    leave("dialup-Ef34Gh", 5);
    leave("notes.txt", 3600);
    m_nmcli.script({"0|gsm|", "0|user1|", "0|Connection successfully activated|"});
    EXPECT_EQ(dialup().Connect("Office line", "user1", password, Dialup::Synchronous), 0);
    EXPECT_EQ(secretFilesLeft(), QStringList({"dialup-Ef34Gh", "notes.txt"}));
}

TEST_F(NmcliDialupTest, AnotherUserNameIsStoredInTheEntryBeforeDialling)
{
    // The stored name differs from user1, so the third reply answers the change of the entry and
    // the fourth the dial.
    m_nmcli.script({"0|gsm|", "0|olduser|", "0||", "0||"});
    EXPECT_EQ(dialup().Connect("Office line", "user1", password, Dialup::Synchronous), 0);
    const QList<QStringList> calls = m_nmcli.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[2], QStringList({"connection", "modify", "id", "Office line", "gsm.username", "user1"}));
}

TEST_F(NmcliDialupTest, FailedDialsGiveRasCodesAndLeaveNoPasswordFile)
{
    struct Case {
        const char* name;
        QStringList scenario;
        int code;
    };
    // The scripts show how far each dial gets. An entry of another type ends after one call, and a
    // user name that cannot be stored ends it before the connection is brought up.
    const Case cases[] = {
        {"no such entry", {"10||Error: Office line - no such connection profile."}, 615},
        {"an entry that does not dial", {"0|802-3-ethernet|"}, 615},
        {"a wrong password",
         {"0|gsm|", "0|user1|", "4||Error: Connection activation failed: Secrets were required."},
         691},
        {"nmcli's own time-out", {"0|gsm|", "0|user1|", "3||Error: Timeout expired (90 seconds)"}, 638},
        {"an unknown failure", {"0|gsm|", "0|user1|", "1||Error: odd"}, 635},
        {"a user name that cannot be stored", {"0|gsm|", "0|olduser|", "1||Error: not authorized"}, 635},
    };
    for (const Case& c : cases) {
        // Each case has its own fake, so replies that one case did not use cannot reach the next.
        FakeNmcli nmcli;
        nmcli.script(c.scenario);
        NmcliDialup dialup = this->dialup();
        EXPECT_EQ(dialup.Connect("Office line", "user1", password, Dialup::Synchronous), c.code) << c.name;
        EXPECT_EQ(dialup.connectedEntry(), "") << c.name;
        EXPECT_TRUE(secretFilesLeft().isEmpty()) << c.name;
    }
}

TEST_F(NmcliDialupTest, CallsItCannotMakeSafelyAreRefusedWithoutRunningNmcli)
{
    QTemporaryDir open;
    // The rights come to 0705, so other users could list and enter the folder; a password file
    // must not be put there.
    QFile::setPermissions(open.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    NmcliDialup::Settings shared;
    shared.nmcli = FakeNmcli::program();
    shared.secretsFolder = open.path();

    EXPECT_EQ(dialup().Connect("Office line", "user1", password, 2), -1);
    EXPECT_EQ(dialup().Connect("", "user1", password, Dialup::Synchronous), -1);
    // The password file holds one secret per line, so a line break would cut the password and
    // start a second entry.
    EXPECT_EQ(dialup().Connect("Office line", "user1", "two\nlines", Dialup::Synchronous), -1);
    EXPECT_EQ(NmcliDialup(shared).Connect("Office line", "user1", password, Dialup::Synchronous), -1);
    EXPECT_TRUE(m_nmcli.calls().isEmpty());

    NmcliDialup::Settings missing;
    missing.nmcli = m_secrets.filePath("no-such-nmcli");
    missing.secretsFolder = m_secrets.path();
    // Without the program Connect returns -1, whereas GetEntries throws in the same situation.
    EXPECT_EQ(NmcliDialup(missing).Connect("Office line", "user1", password, Dialup::Synchronous), -1);
}

TEST_F(NmcliDialupTest, DisconnectTakesDownWhatConnectBroughtUpAndNothingElse)
{
    // Type, user name, up and down make four replies. The Disconnect before the dial and the
    // second one after it must use none, so the count of calls stays at 4.
    m_nmcli.script({"0|gsm|", "0|user1|", "0||", "0||"});
    NmcliDialup dialup = this->dialup();
    dialup.Disconnect(); // nothing is up yet
    EXPECT_TRUE(m_nmcli.calls().isEmpty());

    ASSERT_EQ(dialup.Connect("Office line", "user1", password, Dialup::Synchronous), 0);
    dialup.Disconnect();
    dialup.Disconnect();

    const QList<QStringList> calls = m_nmcli.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[3], QStringList({"connection", "down", "id", "Office line"}));
    EXPECT_EQ(dialup.connectedEntry(), "");
}

TEST(NoDialup, HasNoEntriesAndRefusesToDial)
{
    NoDialup none;
    EXPECT_TRUE(none.GetEntries().isEmpty());
    // The same -1 as for a refused call, so a caller needs no special case for a system without
    // dial-up.
    EXPECT_EQ(none.Connect("Office line", "user1", "pw", Dialup::Synchronous), -1);
    none.Disconnect();
    EXPECT_EQ(none.connectedEntry(), "");
}

TEST_F(NmcliDialupTest, TheSystemsDialupIsNmclisWhenItIsThereAndNoneOtherwise)
{
    m_nmcli.script({"0|Office line:gsm|"});
    EXPECT_EQ(makeSystemDialup(FakeNmcli::program(), m_secrets.path())->GetEntries(), QStringList{"Office line"});

    // The empty list shows which kind was chosen: an NmcliDialup with a missing program would
    // throw here.
    const auto none = makeSystemDialup(m_secrets.filePath("no-such-nmcli"), m_secrets.path());
    EXPECT_TRUE(none->GetEntries().isEmpty());
    EXPECT_EQ(none->Connect("Office line", "user1", password, Dialup::Synchronous), -1);
    // The choice also has to work for a bare program name, not just for a full path.
    EXPECT_TRUE(makeSystemDialup("tabularix-no-such-program", m_secrets.path())->GetEntries().isEmpty());
}

} // namespace
