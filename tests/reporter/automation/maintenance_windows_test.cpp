// The maintenance windows and menu handlers with scripted dialogs: the schedule windows' settings
// writes, the progress window, manual jobs that report after they end, scheduled jobs that never
// wait for anyone, and one job at a time.
#include "reporter/automation/Form14.h"
#include "reporter/automation/Form2.h"
#include "reporter/automation/Form3.h"
#include "reporter/automation/Maintenance.h"

#include "platform/archive/ZipArchive.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "tests/reporter/automation/LibraryFixture.h"
#include "tests/reporter/automation/RecordingArchivers.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace reporter;

namespace {

// The unattended messages as the notice window lists them: a box's own title in front of its text.
struct RecordingNotices : platform::RecordingDialogs {
    // One entry for each recorded message, in the order they came, so a test can check both how
    // many there were and what each said. The icon is not kept.
    QStringList texts;
    std::function<void()> onNotice;

protected:
    // A box titled "Backup" with the text "Done" would be kept as "Backup: Done", while a box
    // without a title is kept as its bare text.
    void record(const QString& text, platform::Icon, const QString& title) override
    {
        texts << (title.isEmpty() ? text : title + ": " + text);
        // The callback runs for one notice only. It is emptied before it is called, so a notice
        // that comes in while it runs cannot start it again.
        if (onNotice)
            std::exchange(onNotice, nullptr)();
    }
};

// Picks `text` from a combo box's list as a user would.
void pick(QWidget* window, const char* name, const QString& text)
{
    // The ASSERT lines here leave only this helper, not the test that called it. The test goes on
    // with the failure recorded, so a later check may fail as a consequence.
    auto* box = window->findChild<QComboBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    // findText gives -1 for a text that is not in the list, and setCurrentIndex(-1) would quietly
    // clear the box, so the index is checked first.
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // Qt sends activated() for a user's choice but not for setCurrentIndex, so it is sent by hand
    // here. Without it a handler that listens for the user's choice would not run.
    emit box->activated(index);
}

// Types `text` into a combo box and presses Enter, as a user would.
void typeInto(QWidget* window, const char* name, const QString& text)
{
    auto* box = window->findChild<QComboBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    // An editable combo box adds typed text to its list on Enter unless its insert policy forbids
    // it. The count taken here lets the last check notice such an added item.
    const int listed = box->count();
    // With everything selected, the first key replaces the old text instead of adding to it. An
    // empty `text` presses no character key and so erases nothing: it suits only a box that is
    // already empty, and the currentText check fails otherwise.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), text) << name;
    EXPECT_EQ(box->count(), listed) << name << ": typed text joined the list";
}

// Asks isHidden rather than isVisible, because a child of a window that was never shown is not
// visible yet but counts as hidden only once it is hidden explicitly. This lets tests ask about
// day boxes without showing the window. A name that is not found counts as not shown.
bool shown(QWidget* window, const char* name)
{
    auto* control = window->findChild<QWidget*>(name);
    return control && !control->isHidden();
}

// Gives each test its own temporary folder, settings file, settings in memory and scripted
// dialogs, so a test can compare what a window stored in the file with what it stored in memory.
class ScheduleWindowsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a folder
    // that could not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString ini(const char* section, const char* key) const { return platform::readIni(m_ini, section, key, "<none>"); }

    // Members are built in the order they are declared: the folder has to exist before m_settings
    // takes its path, and m_settings before m_ini asks it for the file's path.
    QTemporaryDir m_dir;
    iniEdit m_settings{m_dir.path()};
    QString m_ini = m_settings.path();
    Module1 m_module1;
    ScriptedDialogsForTest m_dialogs;
};

TEST_F(ScheduleWindowsTest, Form3ShowsTheDayBoxOfItsFrequency)
{
    m_module1.settings.strCpctFreq = "Every week";
    m_module1.settings.strCpctDay = "Tue";
    // The QPointer turns null when the window object is destroyed. The tests use this to see that
    // a window has gone, and a window that stays can still be used through it.
    QPointer<Form3> window = new Form3(m_module1.settings, m_settings, m_dialogs);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Tabularix - Schedule compacting database");
    EXPECT_TRUE(shown(window, "Combo3") && shown(window, "Label3"));
    EXPECT_FALSE(shown(window, "Combo4") || shown(window, "Label4"));
    EXPECT_EQ(window->findChild<QComboBox*>("Combo3")->currentText(), "Tue");
    EXPECT_EQ(window->findChild<QComboBox*>("Combo2")->currentText(), ""); // an empty time replaces "00:00"
    EXPECT_EQ(window->findChild<QLabel*>("Label2")->text(), "Time to compact");

    // Changing the frequency swaps the day boxes at once: a month shows Combo4 instead of Combo3,
    // and "Everyday" hides both.
    pick(window, "Combo1", "Every month");
    EXPECT_TRUE(shown(window, "Combo4") && !shown(window, "Combo3"));
    pick(window, "Combo1", "Everyday");
    EXPECT_FALSE(shown(window, "Combo3") || shown(window, "Combo4"));
    window->close();
    // The window object goes only when events are processed after the close, so the null check has
    // to come after this call.
    runEvents();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ScheduleWindowsTest, Form3OkWritesTheKeysOfItsFrequency)
{
    struct Case {
        const char* name;
        QString freq, time, day, date;
        QString expectedDay, expectedDate; // "<none>" when not written
    };
    // In the weekly row the file starts with Day "Wed" and Date "20" and ends with Day "Mon" and
    // Date "": the day in use is written and the other one emptied. The everyday row leaves both
    // as they were.
    const Case cases[] = {
        {"everyday keeps Day and Date", "Everyday", "03:00", "Mon", "15", "Wed", "20"},
        {"weekly writes Day, empties Date", "Every week", "04:00", "Mon", "15", "Mon", ""},
        {"monthly writes Date, empties Day", "Every month", "05:00", "Mon", "15", "", "15"},
    };
    for (const Case& c : cases) {
        // Both keys are given values that no case types. A key the window does not write therefore
        // reads back as "Wed" or "20", and one it empties reads back as "".
        platform::writeIni(m_ini, "cpct", "Day", "Wed");
        platform::writeIni(m_ini, "cpct", "Date", "20");
        QPointer<Form3> window = new Form3(m_module1.settings, m_settings, m_dialogs);
        typeInto(window, "Combo1", c.freq);
        typeInto(window, "Combo2", c.time);
        // Both day boxes are filled in for each frequency, even the one that frequency does not
        // use, so the checks show that the frequency decides which of them reaches the file.
        typeInto(window, "Combo3", c.day);
        typeInto(window, "Combo4", c.date);
        click(window, "Command1");
        runEvents();
        EXPECT_TRUE(window.isNull()) << c.name;
        EXPECT_EQ(ini("cpct", "Freq"), c.freq) << c.name;
        EXPECT_EQ(ini("cpct", "Time"), c.time) << c.name;
        EXPECT_EQ(ini("cpct", "Day"), c.expectedDay) << c.name;
        EXPECT_EQ(ini("cpct", "Date"), c.expectedDate) << c.name;
        EXPECT_EQ(m_module1.settings.strCpctFreq, c.freq) << c.name;
        // The settings in memory take the typed day even where the file does not: in the everyday
        // row strCpctDay becomes "Mon" while the file's Day stays "Wed".
        EXPECT_EQ(m_module1.settings.strCpctDay, c.day) << c.name;
    }
}

TEST_F(ScheduleWindowsTest, BothScheduleWindowsRefuseAScheduleThatCouldNeverRun)
{
    const QString frequency = "Please choose the frequency: Everyday, Every week or Every month.";
    const QString time = "Please input the time as hh:mm, from 00:00 to 23:59.";
    const QString weekday = "Please choose the day of the week: Sun, Mon, Tue, Wed, Thu, Fri or Sat.";
    const QString monthDay = "Please choose the date of the month, from 1 to 31.";
    struct Case {
        const char* name;
        QString freq, time, day, date;
        QString message;
    };
    // The rows also fix the order of the checks. The weekly row with neither time nor day expects
    // the time message, so the time is judged before the day. The weekly row with date "15" but no
    // weekday is still refused, as a date does not stand in for a weekday.
    const Case cases[] = {
        {"another frequency", "Daily", "03:00", "", "", frequency},
        {"a weekly schedule without time or day", "Every week", "", "", "", time},
        {"an hour and a minute out of range", "Everyday", "25:99", "", "", time},
        {"a time without its leading zero", "Everyday", "8:00", "", "", time},
        {"a weekly schedule without a day", "Every week", "03:00", "", "15", weekday},
        {"a weekday no week has", "Every week", "03:00", "Monday", "", weekday},
        {"a monthly schedule on day 32", "Every month", "03:00", "Mon", "32", monthDay},
        {"a monthly schedule on a weekday", "Every month", "03:00", "", "Mon", monthDay},
    };
    // Both windows go through the same cases by way of these functions, so a rule that holds in
    // one and not in the other shows up under that window's name.
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"Form3", [this] { return new Form3(m_module1.settings, m_settings, m_dialogs); }},
        {"Form14",
         [this] {
             // Form14 also refuses an empty location. A real folder is filled in first so that the
             // schedule alone decides whether OK is refused.
             auto* window = new Form14(m_module1, m_settings, m_dialogs);
             window->findChild<QLineEdit*>("Text1")->setText(m_dir.path());
             return window;
         }},
    };
    for (const auto& [name, make] : windows) {
        for (const Case& c : cases) {
            QPointer<QWidget> window = make();
            typeInto(window, "Combo1", c.freq);
            typeInto(window, "Combo2", c.time);
            typeInto(window, "Combo3", c.day);
            typeInto(window, "Combo4", c.date);
            // The answer has to be scripted before the click, because the message box opens and is
            // answered while the click is still being handled.
            m_dialogs.answer(platform::Answer::Ok);
            click(window, "Command1");
            runEvents();
            // A refusal has to leave the window open. This is an ASSERT because the lines below it
            // use the window again.
            ASSERT_FALSE(window.isNull()) << name << ": " << c.name;
            EXPECT_EQ(m_dialogs.shown().back().text, c.message) << name << ": " << c.name;
            EXPECT_EQ(m_dialogs.shown().back().icon, platform::Icon::Exclamation);
            window->close();
            runEvents();
        }
    }
    // After sixteen refusals, eight for each window, the settings file has still not been created
    // and neither frequency in memory has been set. A single early write in either window would
    // fail here.
    EXPECT_FALSE(QFile::exists(m_ini));
    EXPECT_TRUE(m_module1.settings.strCpctFreq.isEmpty() && m_module1.settings.strBackupFreq.isEmpty());
}

// On a disk that takes no more bytes, an OK or a Delete tells the user that the settings file was
// not written, and why, instead of passing in silence; the file stays as it was.
TEST_F(ScheduleWindowsTest, BothScheduleWindowsTellASettingsFileTheyCannotWrite)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        const char* button;
        QString consequence;
    };
    const Case cases[] = {
        {"Form3's OK", [this] { return new Form3(m_module1.settings, m_settings, m_dialogs); }, "Command1",
         "the compaction schedule holds until the program ends"},
        {"Form3's Delete", [this] { return new Form3(m_module1.settings, m_settings, m_dialogs); }, "Command2",
         "no compaction is scheduled until the program ends"},
        {"Form14's OK", [this] { return new Form14(m_module1, m_settings, m_dialogs); }, "Command1",
         "the backup schedule holds until the program ends"},
        {"Form14's Delete", [this] { return new Form14(m_module1, m_settings, m_dialogs); }, "Command3",
         "no backup is scheduled until the program ends"},
    };
    // The file holds "Every week" while the settings in memory say "Everyday", so a write that did
    // get through would change these bytes and be noticed.
    const QByteArray held = "[cpct]\r\nFreq=Every week\r\n[backup]\r\nFreq=Every week\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_ini, held);
        // A complete schedule and an existing folder let OK pass its own checks, so the message
        // that follows can only be about the file. They are set again for each case because a
        // Delete empties the frequency.
        m_module1.settings.strCpctFreq = m_module1.settings.strBackupFreq = "Everyday";
        m_module1.settings.strCpctTime = m_module1.settings.strBackupTime = "02:00";
        m_module1.settings.strBackupLocation = m_dir.path();
        QPointer<QWidget> window = c.make();
        // The dialogs are shared by the four cases and keep what earlier ones showed, so each case
        // counts only what it adds.
        const auto before = m_dialogs.shown().size();
        m_dialogs.answer(platform::Answer::Ok);
        {
            // The limit covers the click alone. The inner block ends it before the checks and
            // before the next case writes its own settings file, which would fail under it.
            const FileSizeLimit full(0);
            click(window, c.button);
        }
        ASSERT_EQ(m_dialogs.shown().size(), before + 1);
        EXPECT_EQ(m_dialogs.shown().back().text,
                  "The settings file " + m_ini + " cannot be written (File too large); " + c.consequence + ".");
        EXPECT_EQ(m_dialogs.shown().back().icon, platform::Icon::Exclamation);
        EXPECT_EQ(fileBytes(m_ini), held);
        // The checks do not settle whether the button closed the window after the failed write, so
        // it is closed only if it is still there.
        if (window)
            window->close();
        runEvents();
    }
}

// Return, Enter and Escape pressed in an open list of either schedule window act on the list alone:
// Return and Enter choose its item, which sets the box and the day box shown, Escape closes it; the
// window stays open with what was typed in it, and nothing is stored until OK.
TEST_F(ScheduleWindowsTest, AKeyInAnOpenListOfAScheduleWindowActsOnTheListAloneAndStoresNothing)
{
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } windows[] = {
        {"Form3", [this] { return new Form3(m_module1.settings, m_settings, m_dialogs); }},
        {"Form14", [this] { return new Form14(m_module1, m_settings, m_dialogs); }},
    };
    // Return and the keypad's Enter are different key codes in Qt, and the keypad's key carries
    // its own modifier, so code that handles one may miss the other.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    const QByteArray held = "[cpct]\r\nFreq=Every week\r\nTime=05:00\r\nDay=Tue\r\nDate=9\r\n"
                            "[backup]\r\nFreq=Every week\r\nTime=05:00\r\nDay=Tue\r\nDate=9\r\n"
                            "Location=" +
                            m_dir.path().toUtf8() + "\r\n";
    for (const auto& w : windows) {
        // Combo4 is left out because each run starts with the weekly frequency, which hides it.
        // Two windows, three lists, two ways of opening and three keys make 36 runs.
        for (const char* list : {"Combo1", "Combo2", "Combo3"}) {
            for (const bool byArrow : {false, true}) {
                for (const auto& k : keys) {
                    SCOPED_TRACE(std::string(w.name) + ": " + k.name + " in the list of " + list +
                                 (byArrow ? " opened by its arrow" : " opened by Alt+Down"));
                    writeFile(m_ini, held);
                    Settings& values = m_module1.settings;
                    values.strCpctFreq = values.strBackupFreq = "Every week";
                    values.strCpctTime = values.strBackupTime = "05:00";
                    values.strCpctDay = values.strBackupDay = "Tue";
                    values.strCpctDate = values.strBackupDate = "9";
                    values.strBackupLocation = m_dir.path();
                    // A copy, not a reference: `values` refers to the live settings the window
                    // works on, so comparing it with itself would prove nothing.
                    const Settings valuesBefore = values;
                    QPointer<QWidget> window = w.make();
                    window->show();
                    // The window has to be active before a focused child receives keys, since the
                    // test types into whatever widget the application reports as focused.
                    window->activateWindow();
                    runEvents();
                    auto* time = window->findChild<QComboBox*>("Combo2");
                    time->setFocus();
                    time->lineEdit()->selectAll();
                    // "22:15" differs from the stored "05:00". It stands for a change not yet
                    // confirmed, which must neither be lost from the box nor reach the file.
                    QTest::keyClicks(QApplication::focusWidget(), "22:15");

                    auto* box = window->findChild<QComboBox*>(list);
                    box->setFocus();
                    runEvents();
                    if (byArrow)
                        openList(box);
                    else
                        pressKey(Qt::Key_Down, Qt::AltModifier);
                    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the list is open";
                    pressKey(Qt::Key_Down);
                    // The highlighted item and the box's text are both read before the key is
                    // pressed. Return and Enter must leave the first in the box, Escape the
                    // second.
                    const QString highlighted = box->view()->currentIndex().data().toString();
                    const QString before = box->currentText();
                    const std::size_t messages = m_dialogs.shown().size();
                    pressKey(k.key, k.modifiers);

                    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
                    // A key that reached the window instead of the list could have closed it. The
                    // failure is noted and the loop moves on to the next key, because the checks
                    // below would use a window that no longer exists.
                    if (window.isNull()) {
                        ADD_FAILURE() << "the window closed";
                        continue;
                    }
                    EXPECT_TRUE(window->isVisible()) << "the window stays open";
                    const bool chosen = k.key != Qt::Key_Escape;
                    EXPECT_EQ(box->currentText(), chosen ? highlighted : before);
                    // In Combo2's own list, Return and Enter replace the typed time with the
                    // chosen item, so the time is expected to survive only when another list was
                    // open.
                    if (std::string(list) != "Combo2") {
                        EXPECT_EQ(time->currentText(), "22:15") << "the time typed is kept";
                    }
                    // The expected day box is worked out from the frequency now in the box. If the
                    // chosen item was "Every month", Combo4 has to show and Combo3 not; after
                    // Escape the frequency is still "Every week" and Combo3 stays.
                    const QString frequency = window->findChild<QComboBox*>("Combo1")->currentText();
                    EXPECT_EQ(shown(window, "Combo3"), frequency == "Every week");
                    EXPECT_EQ(shown(window, "Combo4"), frequency == "Every month");
                    EXPECT_EQ(m_dialogs.shown().size(), messages) << "OK was not pressed";
                    EXPECT_EQ(fileBytes(m_ini), held) << "nothing is stored";
                    EXPECT_EQ(values.strCpctFreq, valuesBefore.strCpctFreq);
                    EXPECT_EQ(values.strCpctTime, valuesBefore.strCpctTime);
                    EXPECT_EQ(values.strBackupFreq, valuesBefore.strBackupFreq);
                    EXPECT_EQ(values.strBackupTime, valuesBefore.strBackupTime);
                    window->close();
                    runEvents();
                }
            }
        }
    }
}

// Delete empties Freq in the file and in memory but leaves Time at "02:00" in both. The boxes are
// emptied too, which shows only at the OK that follows: it is accepted without a message and
// writes Time as "".
TEST_F(ScheduleWindowsTest, Form3DeleteEmptiesTheFrequencyOnlyAndAnOkAfterItStoresEmptyTexts)
{
    m_module1.settings.strCpctFreq = "Everyday";
    m_module1.settings.strCpctTime = "02:00";
    platform::writeIni(m_ini, "cpct", "Freq", "Everyday");
    platform::writeIni(m_ini, "cpct", "Time", "02:00");
    QPointer<Form3> window = new Form3(m_module1.settings, m_settings, m_dialogs);
    click(window, "Command2");
    EXPECT_FALSE(window.isNull());
    EXPECT_EQ(ini("cpct", "Freq"), "");
    EXPECT_EQ(ini("cpct", "Time"), "02:00");
    EXPECT_EQ(m_module1.settings.strCpctFreq, "");
    EXPECT_EQ(m_module1.settings.strCpctTime, "02:00");
    click(window, "Command1");
    EXPECT_EQ(ini("cpct", "Time"), "");
    runEvents();
}

TEST_F(ScheduleWindowsTest, Form14RefusesAnEmptyLocationAndWritesItLast)
{
    m_module1.settings.strBackupLocation = "/srv/backups";
    QPointer<Form14> window = new Form14(m_module1, m_settings, m_dialogs);
    window->show();
    // The location is cleared below with a real click and real keys, which need an active window
    // to arrive in the text box.
    window->activateWindow();
    runEvents();
    EXPECT_EQ(window->windowTitle(), "Tabularix - Schedule Backup");
    EXPECT_EQ(window->findChild<QLineEdit*>("Text1")->text(), "/srv/backups");

    m_dialogs.answerFolder(""); // Browse, cancelled: the box keeps what it held
    click(window, "Command2");
    auto* location = window->findChild<QLineEdit*>("Text1");
    EXPECT_EQ(location->text(), "/srv/backups");
    QTest::mouseClick(location, Qt::LeftButton);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(location->text(), "");
    m_dialogs.answer(platform::Answer::Ok);
    click(window, "Command1");
    // The folder chooser is counted among the dialogs shown, so the cancelled Browse is entry 0
    // and the refusal of the empty location entry 1.
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(m_dialogs.shown()[0].title, "Choose folder");
    EXPECT_EQ(m_dialogs.shown()[1].text, "Please specify location to save Backup file.");
    EXPECT_EQ(m_dialogs.shown()[1].icon, platform::Icon::Exclamation);
    EXPECT_EQ(m_dialogs.shown()[1].title, "");
    EXPECT_FALSE(QFile::exists(m_ini));
    EXPECT_FALSE(window.isNull());

    const QString usb = m_dir.filePath("usb");
    // The folder is created first because a backup location that does not exist is refused at OK.
    QDir().mkpath(usb);
    m_dialogs.answerFolder(usb);
    click(window, "Command2");
    pick(window, "Combo1", "Every week");
    pick(window, "Combo3", "Fri");
    pick(window, "Combo2", "23:00");
    click(window, "Command1");
    runEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ini("backup", "Freq"), "Every week");
    EXPECT_EQ(ini("backup", "Time"), "23:00");
    EXPECT_EQ(ini("backup", "Day"), "Fri");
    EXPECT_EQ(ini("backup", "Date"), "");
    EXPECT_EQ(ini("backup", "Location"), usb);
    EXPECT_EQ(m_module1.settings.strBackupLocation, usb);
    EXPECT_TRUE(m_dialogs.allAnswered());
}

TEST_F(ScheduleWindowsTest, Form14DeleteKeepsTheLocation)
{
    m_module1.settings.strBackupFreq = "Every month";
    m_module1.settings.strBackupTime = "01:00";
    m_module1.settings.strBackupLocation = m_dir.path();
    QPointer<Form14> window = new Form14(m_module1, m_settings, m_dialogs);
    // The window is never shown in this test. The monthly frequency from the settings already
    // decides the day box when the window is built.
    EXPECT_TRUE(shown(window, "Combo4"));
    click(window, "Command3");
    EXPECT_EQ(ini("backup", "Freq"), "");
    EXPECT_EQ(ini("backup", "Location"), "<none>");
    click(window, "Command1");
    EXPECT_EQ(ini("backup", "Freq"), "");
    EXPECT_EQ(ini("backup", "Time"), "");
    EXPECT_EQ(ini("backup", "Location"), m_dir.path());
    runEvents();
}

TEST(Form2, ShowsThePhaseItsWorkListAndTheDatabaseBeingCompacted)
{
    Form2 window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tabularix - Compact database");
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Compacting");
    EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "Progress");
    // The calls go through the progress interface rather than the window's own type, so the test
    // depends only on what that interface offers.
    CompactionProgress& progress = window;
    // The three names set both the length of the list and the bar's maximum, so at(2) puts the bar
    // at 2 of 3.
    progress.phase("Compacting data files", {"a.xlsx.mdb", "b.xlsx.mdb", "c.xlsx.mdb"});
    progress.at(2);
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Compacting data files");
    EXPECT_EQ(window.findChild<QListWidget*>("File1")->count(), 3);
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar1")->maximum(), 3);
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar1")->value(), 2);
    // A new phase replaces the old list and sets the bar back, from 2 to 0 here. An empty phase is
    // allowed and leaves an empty list.
    progress.phase("Compacting system files", {});
    EXPECT_EQ(window.findChild<QListWidget*>("File1")->count(), 0);
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
}

// Builds a small data library with one database in its Database folder and two beside that folder,
// plus an empty backup folder and a working folder outside the library. Dialogs that wait for an
// answer and notices that do not are recorded apart, so a test can tell which way a job reported.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_module1.strDataLocation = path("Shared/Tabularix_Data");
        makeDatabase(path("Shared/Tabularix_Data/Database/Sales.xlsx.mdb"));
        makeDatabase(path("Shared/Tabularix_Data/forms.mdb"));
        makeDatabase(path("Shared/Tabularix_Data/report.mdb"));
        QDir().mkpath(path("Backup"));
        QDir().mkpath(path("tmp"));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    Maintenance maintenance()
    {
        // The two callbacks log each switch of the compaction and backup menu items. A finished
        // job leaves the pair false, true: off while it runs and on again after it. A missing or
        // doubled entry means a job that did not run, or ran twice.
        return Maintenance(m_module1, m_dialogs, m_notices, m_clock, path("tmp"), &m_window,
                           {[this](bool on) { m_compactItem << on; }, [this](bool on) { m_backupItem << on; }});
    }
    // Hidden files are listed too, so a leftover under a hidden name would also fail a comparison
    // with the one expected archive.
    QStringList backups() const { return QDir(path("Backup")).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    Module1 m_module1;
    ScriptedDialogsForTest m_dialogs;
    RecordingNotices m_notices;
    // The fixed time makes archive names predictable: 1 May 2024, 03:00:07 becomes
    // "(2024-05-01_03-00-07)Tabularix_Data.Zip".
    platform::FixedClock m_clock{QDateTime(QDate(2024, 5, 1), QTime(3, 0, 7))};
    QWidget m_window;
    QList<bool> m_compactItem, m_backupItem;
};

TEST_F(MaintenanceTest, AManualCompactionShowsProgressAndNamesWhatItSkippedAfterItEnds)
{
    const qint64 before = sizeOf(path("Shared/Tabularix_Data/forms.mdb"));
    platform::Database other(library::toPath(path("Shared/Tabularix_Data/report.mdb")));
    // A second connection with an unfinished change keeps report.mdb locked through the whole job,
    // so the compaction has to skip it while it still shrinks forms.mdb.
    platform::Transaction writing(other);
    other.exec("DELETE FROM [Data]");

    Maintenance jobs = maintenance();
    jobs.MCompactNow_Click();
    EXPECT_EQ(m_compactItem, (QList<bool>{false, true}));
    EXPECT_LT(sizeOf(path("Shared/Tabularix_Data/forms.mdb")), before);
    // The click returns when the job has ended, but its message comes only once events are
    // processed. That is why the answer can be scripted after this check.
    EXPECT_TRUE(m_dialogs.shown().empty()); // the message waits for the job's end
    m_dialogs.answer(platform::Answer::Ok);
    runEvents();
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "These databases were not compacted and were left as they were:\n"
                                         "report.mdb: in use by another program or PC");
    EXPECT_TRUE(m_window.findChildren<QProgressBar*>().isEmpty()); // the progress window is gone
    EXPECT_TRUE(m_notices.texts.isEmpty());
}

TEST_F(MaintenanceTest, ScheduledJobsReportWithoutABoxAndAnEmptyLocationMakesNoBackup)
{
    platform::Database other(library::toPath(path("Shared/Tabularix_Data/forms.mdb")));
    platform::Transaction writing(other);
    other.exec("DELETE FROM [Data]");
    Maintenance jobs = maintenance();
    jobs.RunScheduledCompaction();
    jobs.RunScheduledBackup(); // no location
    m_module1.settings.strBackupLocation = path("Shared/Tabularix_Data/Reports");
    QDir().mkpath(m_module1.settings.strBackupLocation);
    jobs.RunScheduledBackup();
    runEvents();
    EXPECT_TRUE(m_dialogs.shown().empty());
    // Three jobs were asked for but there are two notices, from the locked database and from the
    // folder inside the library. The backup without a location says nothing.
    ASSERT_EQ(m_notices.texts.size(), 2);
    EXPECT_TRUE(m_notices.texts[0].contains("forms.mdb: in use")) << m_notices.texts[0].toStdString();
    EXPECT_TRUE(m_notices.texts[1].contains("cannot be saved inside the data library"));
    EXPECT_EQ(m_compactItem, (QList<bool>{false, true}));
    // One pair for two backup calls: the call with an empty location never starts a job, so it
    // never touches the menu item.
    EXPECT_EQ(m_backupItem, (QList<bool>{false, true}));
}

TEST_F(MaintenanceTest, ACompactionThatCannotReachTheLibrarySaysWhyInTheNoticesOrInABox)
{
    const QString library = path("Shared/Tabularix_Data");
    // The library is renamed while strDataLocation keeps the old path, so the job looks for a
    // folder that is no longer there.
    ASSERT_TRUE(QDir().rename(library, path("Shared/Tabularix_Data_moved")));
    const QString said = "The databases were not compacted. The data library " + library + " cannot be found.";
    Maintenance jobs = maintenance();

    jobs.RunScheduledCompaction();
    runEvents();
    EXPECT_TRUE(m_dialogs.shown().empty()) << "a scheduled compaction waits for no one";
    EXPECT_EQ(m_notices.texts, QStringList{said});

    m_dialogs.answer(platform::Answer::Ok);
    jobs.MCompactNow_Click();
    runEvents();
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, said);
    EXPECT_EQ(m_dialogs.shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(m_notices.texts.size(), 1);
    // Two pairs, one for the scheduled run and one for the manual run: the menu item is switched
    // back on even when a job fails at once.
    EXPECT_EQ(m_compactItem, (QList<bool>{false, true, false, true}));
}

TEST_F(MaintenanceTest, TheBackupScheduleRefusesAtOkEveryFolderTheScheduledBackupWouldRefuse)
{
    // Spellings of the library and of the folder that lead elsewhere than their text: a link, and a
    // ".." after a link, which the system takes from where the link leads.
    QDir().mkpath(path("Shared/Tabularix_Data/Reports"));
    // This name begins with the library's full name, so comparing the paths as plain text would
    // wrongly place it inside the library. The case that uses it expects it to be accepted.
    QDir().mkpath(path("Shared/Tabularix_Data_old"));
    ASSERT_TRUE(QFile::link(path("Shared"), path("ViaLink")));
    // "IntoReports/.." shows the difference between text and system. As text it is the temporary
    // folder. The system follows the link to Reports first and then goes up, which ends in the
    // library itself.
    ASSERT_TRUE(QFile::link(path("Shared/Tabularix_Data/Reports"), path("IntoReports")));
    const QString library = path("Shared/Tabularix_Data");
    const QString inside = "A backup cannot be saved inside the data library. Please choose a folder outside %1.";
    const QString missing = "The folder %1 does not exist.";
    QFile notes(path("Backup/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // Each refusal names the library as strDataLocation spells it, not where a link leads. A
    // missing folder is named with one separator at its end: "backup" becomes "backup/", while
    // "Backup/2024/" stays as it is.
    const struct {
        const char* name;
        QString strDataLocation, folder;
        QString refusal; // "" when the folder is taken
    } cases[] = {
        {"a folder of the library", library, library + "/Reports", inside.arg(library)},
        {"the library itself, with a separator", library, library + "/", inside.arg(library)},
        {"the library named through a link", path("ViaLink/Tabularix_Data"), library + "/Reports",
         inside.arg(path("ViaLink/Tabularix_Data"))},
        {"a link outside that leads into the library", library, path("IntoReports"), inside.arg(library)},
        {"\"..\" after a link back into the library", library, path("IntoReports/.."), inside.arg(library)},
        {"a library location with \"..\" after a link", path("IntoReports/.."), library + "/Reports",
         inside.arg(path("IntoReports/.."))},
        {"a folder named in another case", library, path("backup"), missing.arg(path("backup/"))},
        {"a folder that is not there yet", library, path("Backup/2024/"), missing.arg(path("Backup/2024/"))},
        {"a file", library, path("Backup/notes.txt"), missing.arg(path("Backup/notes.txt/"))},
        {"a folder beside the library whose name begins as its name", library, path("Shared/Tabularix_Data_old"), ""},
        {"a folder outside", library, path("Backup"), ""},
    };
    iniEdit settings{path("settings")};
    QDir().mkpath(path("settings"));
    Maintenance jobs = maintenance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves a settings file behind. Removing it lets the later check that
        // nothing is stored speak of this case alone.
        QFile::remove(settings.path());
        m_module1.strDataLocation = c.strDataLocation;
        // No case uses this folder, so finding it still in the settings after a refusal proves
        // that the window did not store the refused one.
        m_module1.settings.strBackupLocation = "/media/usb";
        QPointer<Form14> window = new Form14(m_module1, settings, m_dialogs);
        window->show();
        window->activateWindow();
        pick(window, "Combo1", "Everyday");
        pick(window, "Combo2", "02:00");
        type(window, "Text1", c.folder);
        const bool refused = !c.refusal.isEmpty();
        if (refused)
            m_dialogs.answer(platform::Answer::Ok);
        click(window, "Command1");
        runEvents();
        if (refused) {
            ASSERT_FALSE(window.isNull()) << "the window stays";
            EXPECT_EQ(m_dialogs.shown().back().text, c.refusal);
            EXPECT_EQ(m_dialogs.shown().back().icon, platform::Icon::Exclamation);
            // The cursor goes back to the location box so the user can correct it right away. The
            // focus can be asked for only because the window was activated above.
            EXPECT_EQ(QApplication::focusWidget(), window->findChild<QLineEdit*>("Text1"));
            EXPECT_FALSE(QFile::exists(settings.path())) << "nothing is stored";
            EXPECT_EQ(m_module1.settings.strBackupLocation, "/media/usb");
            window->close();
            runEvents();
        } else {
            EXPECT_TRUE(window.isNull());
            // The folder is stored as it was typed.
            EXPECT_EQ(platform::readIni(settings.path(), "backup", "Location", "<none>"), c.folder);
        }

        // The scheduled backup into that folder decides as the window did.
        const qsizetype notices = m_notices.texts.size();
        // Set directly, because a refused window left the old folder in the settings. The
        // scheduled backup has to judge the folder by itself, as it would if the folder had got
        // there some other way.
        m_module1.settings.strBackupLocation = c.folder;
        jobs.RunScheduledBackup();
        runEvents();
        if (refused) {
            ASSERT_EQ(m_notices.texts.size(), notices + 1);
            EXPECT_EQ(m_notices.texts.back(), "The backup was not made. " + c.refusal);
        } else {
            EXPECT_EQ(m_notices.texts.size(), notices) << m_notices.texts.join('\n').toStdString();
            // The clock stands still, so two backups into one folder would get the same name. The
            // two accepted cases use different folders, and each must hold exactly one archive.
            EXPECT_EQ(QDir(c.folder).entryList({"*Tabularix_Data.Zip"}, QDir::Files).size(), 1);
        }
    }
    EXPECT_TRUE(m_dialogs.allAnswered());
}

TEST_F(MaintenanceTest, AManualBackupAsksForTheFolderAndACancelMakesNothing)
{
    Maintenance jobs = maintenance();
    m_dialogs.answerFolder("");
    jobs.MBackupNow_Click();
    EXPECT_TRUE(backups().isEmpty());
    // The item goes off and on again even when the folder choice is cancelled, so a cancel does
    // not leave the menu item disabled.
    EXPECT_EQ(m_backupItem, (QList<bool>{false, true}));

    m_dialogs.answerFolder(path("Backup"));
    m_dialogs.answer(platform::Answer::Ok);
    jobs.MBackupNow_Click();
    runEvents();
    EXPECT_EQ(backups(), QStringList{"(2024-05-01_03-00-07)Tabularix_Data.Zip"});
    // The three are the cancelled chooser, the second chooser and the closing message, in that
    // order.
    ASSERT_EQ(m_dialogs.shown().size(), 3u);
    EXPECT_EQ(m_dialogs.shown()[1].title, "Choose folder");
    // It ends saying where the archive is.
    EXPECT_EQ(m_dialogs.shown()[2].text,
              "The data library was backed up to " + path("Backup/(2024-05-01_03-00-07)Tabularix_Data.Zip"));
    EXPECT_FALSE(m_module1.blnArcBusy);
}

// Databases large enough that compacting them takes a while: rows of random bytes, half deleted.
void makeLargeDatabase(const QString& path)
{
    makeDatabase(path, 1, 1);
    platform::Database db(library::toPath(path));
    // Inserts 40,000 rows. Each holds 150 random bytes written as 300 hex digits, about 12 million
    // characters in all, so compacting the file has real work to do.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "INSERT INTO [Data] (DataName, Data) SELECT 'Sales', hex(randomblob(150)) FROM n");
    // Deleting the even IDs frees about half of the content, but SQLite keeps the freed pages in
    // the file until it is compacted.
    db.exec("DELETE FROM [Data] WHERE ID % 2 = 0");
}

// What the window's thread did while a job ran: timer ticks taken, and the progress bar's values seen.
struct WindowThreadWatch {
    int ticksDuringJob = 0;
    QList<int> progressSeen;
};

TEST_F(MaintenanceTest, TheWindowsThreadAnswersWhileACompactionRuns)
{
    // Several slow databases give the bar several steps, each lasting long enough for the timer to
    // see it.
    for (const char* name : {"A.xlsx.mdb", "B.xlsx.mdb", "C.xlsx.mdb", "D.xlsx.mdb"})
        makeLargeDatabase(path("Shared/Tabularix_Data/Database/") + name);
    Maintenance jobs = maintenance();
    WindowThreadWatch watch;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        // Ticks outside a job prove nothing about whether the window answers during one, so they
        // are not counted.
        if (!jobs.running())
            return;
        ++watch.ticksDuringJob;
        // The progress window is looked up again at each tick, as it exists only for part of the
        // time. A value is noted only when it differs from the last one, so two entries mean that
        // the bar really moved.
        for (QProgressBar* bar : m_window.findChildren<QProgressBar*>())
            if (watch.progressSeen.isEmpty() || watch.progressSeen.back() != bar->value())
                watch.progressSeen << bar->value();
    });
    ticking.start(5);
    m_dialogs.answer(platform::Answer::Ok);
    // The call returns when the compaction has ended, and events go on being handled meanwhile.
    // The counts can therefore be read straight after it.
    jobs.RunScheduledCompaction();
    EXPECT_GE(watch.ticksDuringJob, 3);
    EXPECT_GE(watch.progressSeen.size(), 2) << "the progress bar never moved where the window could see it";
    EXPECT_TRUE(m_notices.texts.isEmpty()) << m_notices.texts.join('\n').toStdString();
}

TEST_F(MaintenanceTest, TheWindowsThreadAnswersWhileABackupRunsAndEndingWaitsForIt)
{
    // Another connection holds the datafile's exclusive lock, and the window's thread lets it go
    // after a while: the backup waits for the lock, and ends only if the window's thread runs on.
    const QString datafile = path("Shared/Tabularix_Data/Database/Sales.xlsx.mdb");
    auto writer = std::make_unique<platform::Database>(library::toPath(datafile));
    writer->exec("BEGIN EXCLUSIVE");
    writer->exec("DELETE FROM [Data] WHERE ID = 1");
    // An unchanged size at the end is how the test knows that the waiting compaction was dropped
    // and not run.
    const qint64 formsSize = sizeOf(path("Shared/Tabularix_Data/forms.mdb"));
    Maintenance jobs = maintenance();
    int ticksDuringJob = 0;
    // Stays empty if the whenIdle callback never runs, which a plain empty list could not be told
    // apart from.
    std::optional<QStringList> backupsAtEnd;
    int ends = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        if (!jobs.running())
            return;
        // The order matters: the compaction is asked for first, so it is already waiting when
        // whenIdle is called. The callback must not run at once, as the backup is still going, and
        // ends is therefore still 0.
        if (++ticksDuringJob == 10) {
            // The user ends the program meanwhile; a compaction was waiting to start.
            jobs.RunScheduledCompaction();
            jobs.whenIdle([&] {
                ++ends;
                backupsAtEnd = backups();
            });
            EXPECT_EQ(ends, 0);
        }
        // At 10 ms a tick the lock is released after about 400 ms. Until then the backup cannot
        // read the datafile, so it cannot end before the 40th tick.
        if (ticksDuringJob == 40)
            writer->exec("COMMIT");
    });
    ticking.start(10);
    m_dialogs.answerFolder(path("Backup"));
    m_dialogs.answer(platform::Answer::Ok);
    jobs.MBackupNow_Click();
    EXPECT_GE(ticksDuringJob, 40);
    EXPECT_EQ(ends, 1);
    ASSERT_TRUE(backupsAtEnd.has_value());
    // The finished archive was already in the folder when the callback ran, so a program that ends
    // from whenIdle does not cut the backup short.
    EXPECT_EQ(*backupsAtEnd, QStringList{"(2024-05-01_03-00-07)Tabularix_Data.Zip"});
    EXPECT_EQ(sizeOf(path("Shared/Tabularix_Data/forms.mdb")), formsSize) << "the waiting compaction ran";
    runEvents();
    EXPECT_TRUE(m_dialogs.shown().back().text.startsWith("The data library was backed up to"))
        << m_dialogs.shown().back().text.toStdString();
}

TEST_F(MaintenanceTest, AJobThatFallsDueDuringAnotherRunsWhenThatOneHasEndedNotInsideIt)
{
    const QString forms = path("Shared/Tabularix_Data/forms.mdb");
    const qint64 before = sizeOf(forms);
    std::optional<qint64> sizeInside;
    // A pointer, because the notice callback needs the jobs object before it exists. It is set
    // just after the object is built and before any job starts.
    Maintenance* jobs = nullptr;
    // The failing backup reports from inside its job; a compaction that falls due right then waits.
    m_notices.onNotice = [&] {
        EXPECT_TRUE(jobs->running());
        jobs->RunScheduledCompaction();
        sizeInside = sizeOf(forms);
    };
    Maintenance maintenanceJobs = maintenance();
    jobs = &maintenanceJobs;
    // The folder does not exist, so the backup fails and sends its notice while its job still
    // counts as running. That is the moment this test needs.
    m_module1.settings.strBackupLocation = path("Nowhere");
    jobs->RunScheduledBackup();
    ASSERT_TRUE(sizeInside.has_value());
    // The size read right after the request is the old one, so the call only put the compaction in
    // the queue. It is smaller once RunScheduledBackup returns, which means that call also ran the
    // waiting job before coming back.
    EXPECT_EQ(*sizeInside, before);
    EXPECT_LT(sizeOf(forms), before);
    EXPECT_FALSE(jobs->running());
    // One pair only: the waiting compaction ran once, not a first time inside the backup and again
    // after it.
    EXPECT_EQ(m_compactItem, (QList<bool>{false, true}));
}

} // namespace
