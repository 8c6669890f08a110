/*
 * Drives the windows for the mail server (Form4), the dial-up connection (Form9) and the dialling
 * status (Form10) as a user would, finding each box and button by its object name. A form is built
 * from the settings in memory and, on OK, writes both to them and to the ini file, so the tests
 * look at both places. The fixture creates the ini file in a temporary folder. Message boxes are
 * answered from a queue that has to be filled before the action that opens them, and Form4 opens
 * Form9 through a hook that the tests replace.
 */
#include "platform/mail/SendMail.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/Form10.h"
#include "reporter/automation/Form4.h"
#include "reporter/automation/Form9.h"
#include "reporter/core/PWDEncrypt.h"

#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDialup.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace reporter;
using platform::Icon;

namespace {

// A box that is not found gives a text such as "<no Text1>", so the comparison fails with the
// missing name instead of reading through a null pointer.
QString textOf(QWidget* window, const char* box)
{
    auto* found = window->findChild<QLineEdit*>(box);
    return found ? found->text() : QStringLiteral("<no %1>").arg(box);
}

// Form9 as a user answers it, counted in `shown`: Cancel, or an entry, a user and a password and OK.
std::function<void(Form9&)> answerForm9(int& shown, bool pressOk, const QString& entry, const QString& user)
{
    // `shown` is held by reference and has to outlive the returned function; the other values are
    // copied. The count lets a test see that Form9 was opened once and not again.
    return [&shown, pressOk, entry, user](Form9& dialog) {
        ++shown;
        if (!pressOk)
            return click(&dialog, "Command2");
        // Set as text and not by index, so the entry need not be in the list.
        dialog.findChild<QComboBox*>("Combo1")->setCurrentText(entry);
        type(&dialog, "Text1", user);
        type(&dialog, "Text2", "pw");
        click(&dialog, "Command1");
    };
}

// Keeps the two homes of the settings side by side: m_module for the values in memory and
// m_settings for the ini file.
class MailSettingsWindowsTest : public ::testing::Test {
protected:
    MailSettingsWindowsTest() : m_settings(m_folder.path())
    {
        // The mail values below go into memory only. The ini file still has empty values for them,
        // so a "" read back later shows that nothing was stored.
        m_settings.CreateIniTemplate();
        m_module.settings.strSmtpServer = "mail.example.org";
        m_module.settings.strSmtpDomain = "example.org";
        m_module.settings.strSmtpFrom = "reports@example.org";
        m_dialup.entries = QStringList{"Office line", "Home VPN"};
    }

    QString ini(const char* section, const char* key) const { return m_settings.ReadIni(section, key); }

    // The state after an earlier OK in Form9: the same dial-up in memory and in the ini file, with
    // the password plain in memory and encoded in the file.
    void storeDialup()
    {
        m_module.settings.blnUseRas = true;
        m_module.settings.strRasEntry = "Office line";
        m_module.settings.strRasUserName = "user1";
        m_module.settings.strRasPassWord = "s3cret";
        m_settings.WriteIni("ras", "RAS", "True");
        m_settings.WriteIni("ras", "RASEntry", "Office line");
        m_settings.WriteIni("ras", "RASUserName", "user1");
        m_settings.WriteIni("ras", "RASPassWord", PWDEncrypt::EncodePassword("s3cret"));
    }

    // Declared before m_settings, which is built from its path; members are constructed in the
    // order of their declaration.
    QTemporaryDir m_folder;
    iniEdit m_settings;
    Module1 m_module;
    ScriptedDialogsForTest m_dialogs;
    RecordingDialup m_dialup;
};

// The ini file holds none of these values, so boxes that are filled can only have got them from
// memory.
TEST_F(MailSettingsWindowsTest, Form4ShowsTheSettingsHeldInMemory)
{
    m_module.settings.blnUseRas = true;
    Form4 form(m_module.settings, m_settings, m_dialogs, m_dialup);
    EXPECT_EQ(form.windowTitle(), "Tabularix - Mail server setting");
    EXPECT_EQ(textOf(&form, "Text1"), "mail.example.org");
    EXPECT_EQ(textOf(&form, "Text2"), "example.org");
    EXPECT_EQ(textOf(&form, "Text3"), "reports@example.org");
    EXPECT_TRUE(form.findChild<QCheckBox*>("Check1")->isChecked());
    EXPECT_EQ(form.findChild<QCheckBox*>("Check1")->text(), "Use dialup connection to reach to mail server");
}

TEST_F(MailSettingsWindowsTest, Form4OkWithTheBoxClearStoresTheServerAndEmptiesTheDialup)
{
    storeDialup();
    Form4 form(m_module.settings, m_settings, m_dialogs, m_dialup);
    // Clearing the box must not ask for a dial-up; the test fails if Form9 is opened at all.
    form.showForm9 = [](Form9&) { ADD_FAILURE() << "no dial-up window is wanted"; };
    form.findChild<QCheckBox*>("Check1")->setChecked(false);
    type(&form, "Text1", "smtp.example.net:587");
    type(&form, "Text2", "No");
    type(&form, "Text3", "robot@example.net");

    click(&form, "Command1");

    EXPECT_EQ(m_module.settings.strSmtpServer, "smtp.example.net:587");
    EXPECT_EQ(m_module.settings.strSmtpDomain, "No");
    EXPECT_EQ(m_module.settings.strSmtpFrom, "robot@example.net");
    EXPECT_EQ(ini("smtp", "SMTPServer"), "smtp.example.net:587");
    EXPECT_EQ(ini("smtp", "Domain"), "No");
    EXPECT_EQ(ini("smtp", "From"), "robot@example.net");
    // All four keys are emptied in the file, the encoded password included, so a dial-up that was
    // switched off leaves no login behind on the disk.
    for (const char* key : {"RAS", "RASEntry", "RASUserName", "RASPassWord"})
        EXPECT_EQ(ini("ras", key), "") << key;
    EXPECT_FALSE(m_module.settings.blnUseRas);
    EXPECT_EQ(m_module.settings.strRasEntry, "Office line"); // kept in memory for a later Form9
    // Only the owner may read and write the file, which can hold a password.
    EXPECT_EQ(fileMode(m_settings.path()), 0600);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(MailSettingsWindowsTest, Form4OkRefusesASenderThatTheDeliveryWouldRefuseAndStoresNothing)
{
    const struct {
        const char* name;
        QString server, sender;
        QString message; // "" when OK stores the boxes
    } cases[] = {
        {"no sender", "mail.example.org", "",
         "Please input the sender mail address: scheduled reports are mailed from it."},
        {"a name without a domain", "mail.example.org", "reports",
         "The sender mail address \"reports\" is not a mail address. Please type it as name@domain, such as "
         "reports@example.com."},
        {"a blank at the end, stored as typed", "mail.example.org", "reports@example.org ",
         "The sender mail address \"reports@example.org \" is not a mail address. Please type it as name@domain, "
         "such as reports@example.com."},
        {"a display name", "mail.example.org:587", "Reports <reports@example.org>",
         "The sender mail address \"Reports <reports@example.org>\" is not a mail address. Please type it as "
         "name@domain, such as reports@example.com."},
        {"a mail address", "mail.example.org", "robot@example.net", ""},
        {"no server, so no mail to send", "", "", ""},
        {"the mark of a declined mail set-up", "No", "No", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Each case gets its own folder, ini file and Module1, since an accepted case stores its
        // values and would spoil the checks for "nothing stored" in another.
        iniEdit settings(folder.path());
        settings.CreateIniTemplate();
        Module1 module;
        module.settings.strSmtpServer = "mail.example.org";
        module.settings.strSmtpFrom = "reports@example.org";
        ScriptedDialogsForTest dialogs;
        Form4 form(module.settings, settings, dialogs, m_dialup);
        // The focus is checked below, and Qt reports a focus widget only for an active window, so
        // the form has to be shown, activated and given time for its events.
        form.show();
        form.activateWindow();
        runEvents();
        type(&form, "Text1", c.server);
        type(&form, "Text3", c.sender);
        // Queued before the click, because the message box is opened inside the click's handler
        // and needs its answer there. The cases without a message queue nothing.
        if (!c.message.isEmpty())
            dialogs.answer(platform::Answer::Ok);
        click(&form, "Command1");
        runEvents();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.shown().empty());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(settings.ReadIni("smtp", "From"), c.sender);
            continue;
        }
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, c.message);
        EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation);
        EXPECT_TRUE(form.isVisible()) << "the window stays";
        // The cursor goes to the sender box, where the mistake is.
        EXPECT_EQ(QApplication::focusWidget(), form.findChild<QLineEdit*>("Text3"));
        EXPECT_EQ(settings.ReadIni("smtp", "SMTPServer"), "");
        EXPECT_EQ(settings.ReadIni("smtp", "From"), "");
        // The values set before Form4 was opened. A refusal must not leave a new server in memory
        // beside the old sender.
        EXPECT_EQ(module.settings.strSmtpServer, "mail.example.org");
        EXPECT_EQ(module.settings.strSmtpFrom, "reports@example.org");
        // The delivery refuses the same sender before it reaches any server.
        EXPECT_EQ(platform::SendMail(c.server, "boss@example.org", c.sender, "Report", "", ""),
                  QStringLiteral("The sender \"%1\" is not a mail address.").arg(c.sender));
    }
}

TEST_F(MailSettingsWindowsTest, Form4OkWithTheBoxCheckedLeavesTheDialupAsForm9StoredIt)
{
    storeDialup();
    // The encoded text as it stands before OK. Comparing it afterwards shows that Form4 leaves the
    // stored password alone and does not write it again in another form.
    const QString stored = ini("ras", "RASPassWord");
    Form4 form(m_module.settings, m_settings, m_dialogs, m_dialup);
    click(&form, "Command1");
    EXPECT_EQ(ini("ras", "RAS"), "True");
    EXPECT_EQ(ini("ras", "RASEntry"), "Office line");
    EXPECT_EQ(ini("ras", "RASPassWord"), stored);
    EXPECT_TRUE(m_module.settings.blnUseRas);
}

// Checking the box opens Form9 at once. Cancel there takes the check mark back, so the box never
// promises a dial-up that was not entered; OK leaves it checked and switches blnUseRas on before
// Form4 itself is confirmed.
TEST_F(MailSettingsWindowsTest, CheckingTheBoxAsksForTheDialupAndTheBoxFollowsTheAnswer)
{
    struct Case {
        const char* name;
        bool pressOk;
        bool checkedAfter;
    };
    for (const Case& c : {Case{"Form9 cancelled", false, false}, Case{"Form9 confirmed", true, true}}) {
        // A new Module1 has the dial-up off, so the box starts clear and the first click checks
        // it.
        Module1 module;
        Form4 form(module.settings, m_settings, m_dialogs, m_dialup);
        int shown = 0;
        form.showForm9 = answerForm9(shown, c.pressOk, "Home VPN", "user2");
        auto* box = form.findChild<QCheckBox*>("Check1");
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(shown, 1) << c.name;
        EXPECT_EQ(box->isChecked(), c.checkedAfter) << c.name;
        EXPECT_EQ(module.settings.blnUseRas, c.checkedAfter) << c.name;

        // Reached only in the confirmed case. The second click clears the box, and the count has
        // to stay at 1.
        if (box->isChecked()) { // clearing the box opens nothing
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_EQ(shown, 1) << c.name;
        }
    }
}

// The button opens Form9 without touching the box first. Its cancel therefore leaves the box as
// the user had it, while its OK checks the box. What is stored in the end is decided by the box
// when Form4 is confirmed.
TEST_F(MailSettingsWindowsTest, DialupPropertyOpensForm9WhateverTheBoxSaysAndItsCancelChangesNothing)
{
    struct Case {
        const char* name;
        bool stored;      // the dial-up is on when Form4 opens
        bool clearBox;    // the user clears the box before "Dialup property"
        bool pressOk;     // in Form9
        bool checkedThen; // the box after Form9
        // "True" or "" in the file. The expected value in memory is derived from it: blnUseRas is
        // on exactly when this text is not empty.
        QString rasAfterOk;
    };
    const Case cases[] = {
        {"off, Form9 cancelled", false, false, false, false, ""},
        {"off, Form9 confirmed", false, false, true, true, "True"},
        {"on, box cleared, Form9 cancelled: OK switches it off", true, true, false, false, ""},
        {"on, Form9 cancelled", true, false, false, true, "True"},
    };
    for (const Case& c : cases) {
        // A folder for each case, otherwise the "True" stored by the second case would still be in
        // the file for the third.
        QTemporaryDir folder;
        iniEdit settings(folder.path());
        settings.CreateIniTemplate();
        Module1 module;
        if (c.stored) {
            // Set in memory for the box and in the file below, so that the cleared box has
            // something to switch off.
            module.settings.blnUseRas = true;
            settings.WriteIni("ras", "RAS", "True");
        }
        Form4 form(module.settings, settings, m_dialogs, m_dialup);
        int shown = 0;
        form.showForm9 = answerForm9(shown, c.pressOk, "Office line", "user1");
        auto* box = form.findChild<QCheckBox*>("Check1");
        if (c.clearBox)
            QTest::mouseClick(box, Qt::LeftButton);
        // This button opens Form9 in every case, so a count of 1 also shows that clearing the box
        // before it opened nothing.
        click(&form, "Command2");
        EXPECT_EQ(shown, 1) << c.name;
        EXPECT_EQ(box->isChecked(), c.checkedThen) << c.name;

        click(&form, "Command1");
        EXPECT_EQ(settings.ReadIni("ras", "RAS"), c.rasAfterOk) << c.name;
        EXPECT_EQ(module.settings.blnUseRas, !c.rasAfterOk.isEmpty()) << c.name;
    }
}

TEST_F(MailSettingsWindowsTest, Form9ListsTheEntriesAndShowsTheStoredValuesMasked)
{
    m_module.settings.strRasEntry = "Removed line"; // no longer an entry of the system: still shown
    m_module.settings.strRasUserName = "user1";
    m_module.settings.strRasPassWord = "s3cret";
    Form9 form(m_module.settings, m_settings, m_dialogs, m_dialup);

    EXPECT_EQ(form.windowTitle(), "Tabularix - Dialup connection");
    auto* combo = form.findChild<QComboBox*>("Combo1");
    // Two entries although three names are around: the stored entry is shown as the current text
    // but is not added to the list.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Office line");
    EXPECT_EQ(combo->itemText(1), "Home VPN");
    EXPECT_EQ(combo->currentText(), "Removed line");
    EXPECT_EQ(textOf(&form, "Text1"), "user1");
    EXPECT_EQ(form.findChild<QLineEdit*>("Text2")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.findChild<QPushButton*>("Command1")->isDefault()) << "Enter is OK";
    // In a QDialog an auto-default button takes over the Enter key when it gets the focus. With
    // that off for Cancel, Enter keeps meaning OK.
    EXPECT_FALSE(form.findChild<QPushButton*>("Command2")->autoDefault());
    // Keeps the window title from being cut off when the contents are narrower than it.
    EXPECT_GE(form.width(), platform::titleWidth(&form));
    EXPECT_TRUE(m_dialogs.shown().empty());
}

// Without a list to choose from, the stored entry and password are not shown either: the boxes
// stay empty although both values are in memory.
TEST_F(MailSettingsWindowsTest, Form9WithoutEntriesSaysSoAndOpensEmpty)
{
    struct Case {
        const char* name;
        // An empty list means that there are no entries, nullopt that they could not be listed.
        // The user is told which of the two it is.
        std::optional<QStringList> entries;
        QString message;
    };
    const Case cases[] = {
        {"no entries", QStringList(), "Please register valid dialup connection from Windows control panel"},
        {"entries that cannot be listed", std::nullopt,
         "The dial-up entries cannot be listed: nmcli cannot be started."},
    };
    m_module.settings.strRasEntry = "Office line";
    m_module.settings.strRasPassWord = "s3cret";
    for (const Case& c : cases) {
        ScriptedDialogsForTest dialogs;
        // Queued before Form9 is built, since the message comes from its constructor.
        dialogs.answer(platform::Answer::Ok);
        m_dialup.entries = c.entries;
        Form9 form(m_module.settings, m_settings, dialogs, m_dialup);
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown()[0].text, c.message) << c.name;
        EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation) << c.name;
        EXPECT_EQ(form.findChild<QComboBox*>("Combo1")->count(), 0) << c.name;
        EXPECT_EQ(form.findChild<QComboBox*>("Combo1")->currentText(), "") << c.name;
        EXPECT_EQ(textOf(&form, "Text2"), "") << c.name;
    }
}

// The tests run in the order entry, user name, password, and the first that fails gives the only
// message. With all three empty it is "Please choose Entry."
TEST_F(MailSettingsWindowsTest, Form9RefusesAnIncompleteDialupAndStoresNothing)
{
    struct Case {
        const char* name;
        QString entry, user, password;
        QString message;
    };
    const Case cases[] = {
        {"no entry", "", "user1", "pw", "Please choose Entry."},
        {"no user name", "Office line", "", "pw", "Please input UserName."},
        {"no password", "Office line", "user1", "", "Please input PassWord."},
        {"the first failing test wins", "", "", "", "Please choose Entry."},
        {"a password the stored form cannot hold", "Office line", "user1", QString::fromUtf8("パスワード"),
         "The password can hold only characters of Western European alphabets (Latin-1)."},
    };
    for (const Case& c : cases) {
        ScriptedDialogsForTest dialogs;
        Form9 form(m_module.settings, m_settings, dialogs, m_dialup);
        form.findChild<QComboBox*>("Combo1")->setCurrentText(c.entry);
        type(&form, "Text1", c.user);
        type(&form, "Text2", c.password);
        dialogs.answer(platform::Answer::Ok);
        click(&form, "Command1");
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown()[0].text, c.message) << c.name;
        EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation) << c.name;
        EXPECT_EQ(form.result(), 0) << c.name; // still open
        // The cases share m_module and the ini file, which works only because a refusal changes
        // neither of them.
        EXPECT_FALSE(m_module.settings.blnUseRas) << c.name;
        EXPECT_EQ(ini("ras", "RAS"), "") << c.name;
    }
}

TEST_F(MailSettingsWindowsTest, Form9OkStoresTheDialupAndSwitchesItOn)
{
    Form9 form(m_module.settings, m_settings, m_dialogs, m_dialup);
    form.findChild<QComboBox*>("Combo1")->setCurrentText("Office line");
    type(&form, "Text1", "user1");
    // The umlauts are within Latin-1, the counterpart to the refused Katakana password. They have
    // to come back unchanged through encoding, file and decoding.
    type(&form, "Text2", QString::fromUtf8("pässwörd"));

    click(&form, "Command1");

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(m_module.settings.blnUseRas);
    EXPECT_EQ(m_module.settings.strRasEntry, "Office line");
    EXPECT_EQ(m_module.settings.strRasUserName, "user1");
    EXPECT_EQ(m_module.settings.strRasPassWord, QString::fromUtf8("pässwörd"));
    EXPECT_EQ(ini("ras", "RAS"), "True");
    EXPECT_EQ(ini("ras", "RASEntry"), "Office line");
    EXPECT_EQ(ini("ras", "RASUserName"), "user1");
    const QString stored = ini("ras", "RASPassWord");
    // The password must not stand in the file as plain text; decoding it on the next line shows
    // that it is still usable.
    EXPECT_FALSE(stored.contains("pässwörd"));
    EXPECT_EQ(PWDEncrypt::DecodePassword(stored), QString::fromUtf8("pässwörd"));
    EXPECT_EQ(fileMode(m_settings.path()), 0600);
}

// On a disk that takes no more bytes, OK tells the user that the settings file was not written, and
// why; the settings hold in memory and the file stays as it was.
TEST_F(MailSettingsWindowsTest, BothWindowsTellASettingsFileTheyCannotWrite)
{
    const struct {
        const char* name;
        // Builds the form and fills it up to the point where only OK is missing. The caller owns
        // the dialog.
        std::function<QDialog*()> make;
        QString consequence;
    } cases[] = {
        {"Form4",
         [this] {
             auto* form = new Form4(m_module.settings, m_settings, m_dialogs, m_dialup);
             form->findChild<QCheckBox*>("Check1")->setChecked(false);
             // The sender box already shows the fixture's address, which is valid, so OK gets past
             // the sender check and as far as writing the file.
             type(form, "Text1", "smtp.example.net");
             return form;
         },
         "the mail settings hold until the program ends"},
        {"Form9",
         [this] {
             auto* form = new Form9(m_module.settings, m_settings, m_dialogs, m_dialup);
             form->findChild<QComboBox*>("Combo1")->setCurrentText("Office line");
             type(form, "Text1", "user1");
             type(form, "Text2", "pw");
             return form;
         },
         "the dial-up setting holds until the program ends"},
    };
    // Taken before any window is confirmed; both failed writes have to leave exactly these bytes,
    // not an empty or half-written file.
    const QByteArray held = fileBytes(m_settings.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> form(c.make());
        m_dialogs.answer(platform::Answer::Ok);
        {
            // In force only until the end of this block, so it covers the write made by OK and is
            // lifted before the checks. With a limit of 0 bytes the write fails with "File too
            // large", the reason quoted in the message.
            const FileSizeLimit full(0);
            click(form.get(), "Command1");
        }
        ASSERT_FALSE(m_dialogs.shown().empty());
        // m_dialogs serves both cases and keeps the earlier message, so the last one belongs to
        // the current window.
        EXPECT_EQ(m_dialogs.shown().back().text, "The settings file " + m_settings.path() +
                                                     " cannot be written (File too large); " + c.consequence + ".");
        EXPECT_EQ(m_dialogs.shown().back().icon, platform::Icon::Exclamation);
        EXPECT_EQ(fileBytes(m_settings.path()), held);
        // The window closes as accepted despite the failed write, because the new settings are
        // already in force in memory.
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    // One value from each window: the second case has not undone what the first one left in
    // memory.
    EXPECT_EQ(m_module.settings.strSmtpServer, "smtp.example.net");
    EXPECT_EQ(m_module.settings.strRasUserName, "user1");
}

// Cancel after all boxes were filled. The entry must reach neither the memory nor the file, so
// typing alone stores nothing.
TEST_F(MailSettingsWindowsTest, Form9CancelChangesNothing)
{
    Form9 form(m_module.settings, m_settings, m_dialogs, m_dialup);
    form.findChild<QComboBox*>("Combo1")->setCurrentText("Office line");
    type(&form, "Text1", "user1");
    type(&form, "Text2", "pw");
    click(&form, "Command2");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(m_module.settings.blnUseRas);
    EXPECT_EQ(m_module.settings.strRasEntry, "");
    EXPECT_EQ(ini("ras", "RASEntry"), "");
}

// The window that the delivery drives through DialStatus. It must not be modal, since the delivery
// goes on dialling while it is open and only changes its status text.
TEST(Form10, ShowsTheEntryAMaskAndTheStatus)
{
    Form10 form;
    EXPECT_EQ(form.windowTitle(), "Tabularix - Dialup connection");
    form.showDialling("Office line", "user1");
    form.setStatus("Dialing");
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(textOf(&form, "Text1"), "Office line");
    EXPECT_EQ(textOf(&form, "Text2"), "user1");
    // The password box hides its content, so the window shows that a password is in use without
    // showing which.
    EXPECT_EQ(form.findChild<QLineEdit*>("Text3")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.findChild<QLabel*>("Label4")->text(), "Dialing");
    form.close();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
