// The import program as a user meets it once installed: `cmake --install` into a folder of the test's
// own, a fresh user (home, desktop, settings and temporary folder of their own), and no variable that
// points the program at its resources. The installed executable runs as its own process under the
// offscreen platform; the steps that need the user's answers to dialogs drive the program's windows
// in this process, with the installed resources and the same user's folders.
#include "importer/app/Form1.h"
#include "importer/app/Form2.h"
#include "importer/app/FormRegNew.h"
#include "importer/app/FormRegNewD.h"
#include "importer/core/Module1.h"
#include "importer/core/Services.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "tests/importer/core/importer_support.h"
#include "tests/support/InstalledPrograms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace encoder {
namespace {

const QString sales = QStringLiteral("Sales.xlsx");
const QString specifyLocation = QStringLiteral(
    "Please specify Data library location. If your PC is connected to network, it is recommended to choose "
    "network drive to store data to make accessible from any PC on network.");

QString workbook(const QString& folder)
{
    return testing::fixturePath("e2e/" + folder + "/Sales.xlsx");
}

// One [Data] row as the test compares it.
struct StoredCell {
    std::int64_t regId;
    QString dataName, data, x1, y1;
    friend bool operator==(const StoredCell&, const StoredCell&) = default;
    friend bool operator<(const StoredCell& a, const StoredCell& b)
    {
        return std::tie(a.regId, a.dataName, a.y1, a.x1) < std::tie(b.regId, b.dataName, b.y1, b.x1);
    }
};

void PrintTo(const StoredCell& cell, std::ostream* out)
{
    *out << "{" << cell.regId << ", " << cell.dataName.toStdString() << ", " << cell.data.toStdString() << ", "
         << cell.x1.toStdString() << ", " << cell.y1.toStdString() << "}";
}

struct Import {
    std::int64_t regId;
    QString dateTime;
};

// The cells that each filled-in workbook holds, in the order StoredCell sorts them.
std::vector<StoredCell> expectedCells(const QString& week, std::int64_t regId)
{
    struct Filled {
        QStringList north, south;
        QString clerk;
    };
    const Filled filled = week == "week1"   ? Filled{{"11", "12", "13"}, {"21", "22", "23"}, "Ann"}
                          : week == "week2" ? Filled{{"110", "120", "130"}, {"210", "220", "230"}, "Bob"}
                                            : Filled{{"1.5", "2.5", "3.5"}, {"4.5", "5.5", "6.5"}, "Cy"};
    const QStringList months = {"Jan", "Feb", "Mar"};
    std::vector<StoredCell> cells;
    for (int m = 0; m < 3; ++m) {
        cells.push_back({regId, "Amount", filled.north[m], months[m], "North"});
        cells.push_back({regId, "Amount", filled.south[m], months[m], "South"});
    }
    cells.push_back({regId, "Clerk", filled.clerk, "", ""});
    std::sort(cells.begin(), cells.end());
    return cells;
}

// Chooses `text` in a combo box as a user does, which runs the box's handler.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void trigger(QWidget* window, const char* action)
{
    auto* found = window->findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

// The program installed into a temporary prefix and a user of its own, who has never run it.
class EncoderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_installed.install()); }

    QString path(const QString& relative) const { return m_installed.path(relative); }
    QString program() const { return m_installed.program("Tabularix_Encoder"); }
    QString settings() const { return path("config/Tabularix_Encoder"); }
    QString location() const { return path("data/Tabularix_Data"); }
    library::LibraryPaths library() const { return library::LibraryPaths(location()); }
    QString handOff() const { return path("runtime/TabularixFiles"); }

    QProcessEnvironment userEnvironment() const { return m_installed.userEnvironment(); }

    // Runs the installed program until it ends by itself.
    void runInstalled(const QStringList& arguments) const { m_installed.runToEnd("Tabularix_Encoder", arguments); }

    // The import program's services as main() makes them, but with scripted dialogs and the
    // installed program's folder.
    struct Session {
        Session(const QString& programFolder) : folders("Tabularix_Encoder", programFolder) {}
        ScriptedDialogsForTest dialogs;
        platform::SystemClock clock;
        platform::Folders folders;
        Services services{dialogs, clock, folders};
        Module1 module;
        std::unique_ptr<Form1> form;
        int ended = 0;
    };

    std::unique_ptr<Session> startInProcess()
    {
        auto session = std::make_unique<Session>(path("prefix/bin"));
        session->form = std::make_unique<Form1>(session->module, session->services, QStringList());
        session->form->setEndProgram([s = session.get()](int) { ++s->ended; });
        return session;
    }

    std::vector<Import> imports() const
    {
        platform::Database db(library::toPath(library().datafile(sales)), platform::Database::Mode::ReadOnly);
        auto rows = db.prepare("SELECT [RegID], [Date/Time] FROM [ControlTable] ORDER BY [RegID]");
        std::vector<Import> found;
        while (rows.step())
            found.push_back({rows.integer("RegID"), QString::fromStdString(rows.text("Date/Time"))});
        return found;
    }

    std::vector<StoredCell> cells() const
    {
        platform::Database db(library::toPath(library().datafile(sales)), platform::Database::Mode::ReadOnly);
        auto rows = db.prepare("SELECT [RegID], [DataName], [Data], [Parameter_X1], [Parameter_Y1] FROM [Data]");
        std::vector<StoredCell> found;
        while (rows.step())
            found.push_back({rows.integer("RegID"), QString::fromStdString(rows.text("DataName")),
                             QString::fromStdString(rows.text("Data")),
                             QString::fromStdString(rows.text("Parameter_X1")),
                             QString::fromStdString(rows.text("Parameter_Y1"))});
        std::sort(found.begin(), found.end());
        return found;
    }

    QStringList archiveCopies() const
    {
        return QDir(library().archiveFolder(sales)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString archiveCopy(const Import& import) const
    {
        return library().archiveCopy(sales, QDateTime::fromString(import.dateTime, "yyyy/MM/dd HH:mm:ss"));
    }

    // The datafile and the archive hold exactly the imports of `weeks`, in import order: their
    // records, their cells, and a copy of each workbook named by its import's instant.
    void expectLibraryHolds(const QStringList& weeks) const
    {
        const std::vector<Import> found = imports();
        ASSERT_EQ(found.size(), static_cast<std::size_t>(weeks.size()));
        std::vector<StoredCell> expected;
        QStringList expectedCopies;
        for (int i = 0; i < weeks.size(); ++i) {
            const Import& import = found[static_cast<std::size_t>(i)];
            const std::vector<StoredCell> week = expectedCells(weeks[i], import.regId);
            expected.insert(expected.end(), week.begin(), week.end());
            expectedCopies << QFileInfo(archiveCopy(import)).fileName();
            EXPECT_EQ(fileBytes(archiveCopy(import)), fileBytes(workbook(weeks[i]))) << weeks[i].toStdString();
        }
        std::sort(expected.begin(), expected.end());
        expectedCopies.sort();
        EXPECT_EQ(cells(), expected);
        EXPECT_EQ(archiveCopies(), expectedCopies);
    }

    InstalledPrograms m_installed;
};

TEST_F(EncoderEndToEnd, InstalledProgramMakesItsDesktopEntryAndMarkerOnTheFirstStart)
{
    QProcess process;
    process.setProcessEnvironment(userEnvironment());
    process.start(program(), {});
    ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    // A fresh user: the start-up goes on to ask where the data library is, and waits there.
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(settings() + "/AddIn") && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForFinished(50);
    process.kill();
    process.waitForFinished();

    EXPECT_TRUE(QFileInfo::exists(settings() + "/AddIn"));
    QFile entry(path("home/Desktop/Tabularix_Encoder.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1\" %F").arg(program()))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Path=" + path("prefix/bin"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(entry).isExecutable());
}

TEST_F(EncoderEndToEnd, UserSetsUpALibraryRegistersAFormImportsThreeWaysAndDeletesOneImport)
{
    // First start: the start-up asks for the data library, and a new one is made from the
    // installed blank catalogue.
    auto first = startInProcess();
    first->dialogs.answer(platform::Answer::Ok);
    first->dialogs.answerFolder(path("data"));
    first->form->Form_Load();
    ASSERT_EQ(first->dialogs.shown().size(), 2u);
    EXPECT_EQ(first->dialogs.shown()[0].text, specifyLocation);
    EXPECT_EQ(fileBytes(settings() + "/DataLocation.txt"), (location() + "\r\n").toUtf8());
    EXPECT_EQ(fileBytes(library().formsCatalogue()), fileBytes(path("prefix/share/tabularix/forms.mdb")));
    EXPECT_TRUE(QFileInfo(library().excelData()).isDir());
    EXPECT_EQ(first->module.strDataLocation, location());

    // Registration of the data form through its windows: Browse, then two pages of the wizard.
    {
        SCOPED_TRACE("registration");
        first->dialogs.answerFile(workbook("form"));
        trigger(first->form.get(), "MRegNew");
        runEvents();
        auto* registration = first->form->findChild<FormRegNew*>();
        ASSERT_NE(registration, nullptr);
        click(registration, "Command1");
        auto* wizard = registration->findChild<FormRegNewD*>();
        ASSERT_NE(wizard, nullptr);
        testing::fillWizardPage(wizard, "Amount", "Sales", "B3", "D4");
        testing::fillWizardLabel(wizard, testing::LabelAxis::X, "Month", "B2", "D2");
        testing::fillWizardLabel(wizard, testing::LabelAxis::Y, "Region", "A3", "A4");
        click(wizard, "Command2");
        type(wizard, "Text1", "Clerk");
        type(wizard, "Text2", "B6");
        click(wizard, "Command3");
        runEvents();
        EXPECT_EQ(first->form->findChild<FormRegNew*>(), nullptr);
        EXPECT_EQ(fileBytes(library().formCopy(sales)), fileBytes(workbook("form")));
        ASSERT_TRUE(QFileInfo::exists(library().datafile(sales)));
        expectLibraryHolds({});
    }

    // A workbook named on the command line (or dropped on the desktop entry) is imported by the
    // installed program, which then ends.
    {
        SCOPED_TRACE("command line");
        runInstalled({workbook("week1")});
        expectLibraryHolds({"week1"});
    }

    // A workbook dropped on the window.
    {
        SCOPED_TRACE("drop");
        dropFiles(first->form.get(), {workbook("week2")});
        runEvents();
        expectLibraryHolds({"week1", "week2"});
    }
    EXPECT_EQ(first->ended, 0);
    EXPECT_EQ(first->dialogs.shown().size(), 3u); // the two of the first start and Browse's chooser
    first->form->close();
    first.reset();

    // A workbook that the spreadsheet add-in puts into the hand-off folder: the program imports it,
    // answers with the archive copy's path, deletes it and ends.
    {
        SCOPED_TRACE("hand-off");
        testing::makePrivateFolder(handOff());
        ASSERT_TRUE(QFile::copy(workbook("week3"), handOff() + "/Sales.xlsx"));
        runInstalled({});
        expectLibraryHolds({"week1", "week2", "week3"});
        const std::vector<Import> found = imports();
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(fileBytes(handOff() + "/done"), (archiveCopy(found[2]) + "\r\n").toUtf8());
        EXPECT_FALSE(QFileInfo::exists(handOff() + "/Sales.xlsx"));
    }

    // A later start deletes the dropped import: its records and its archive copy go, the others stay.
    {
        SCOPED_TRACE("deletion");
        const std::vector<Import> before = imports();
        ASSERT_EQ(before.size(), 3u);
        auto later = startInProcess();
        later->form->Form_Load();
        EXPECT_TRUE(later->dialogs.shown().empty());
        trigger(later->form.get(), "MDelete");
        runEvents();
        auto* deletion = later->form->findChild<Form2*>();
        ASSERT_NE(deletion, nullptr);
        choose(deletion->findChild<QComboBox*>("Combo1"), sales);
        choose(deletion->findChild<QComboBox*>("Combo2"), before[1].dateTime);
        later->dialogs.answer(platform::Answer::Yes);
        click(deletion, "Command1");
        EXPECT_EQ(later->dialogs.shown().back().text, "You are attempting to delete data permanently. Continue?");
        EXPECT_TRUE(later->dialogs.allAnswered());

        const std::vector<Import> after = imports();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].regId, before[0].regId);
        EXPECT_EQ(after[1].regId, before[2].regId);
        expectLibraryHolds({"week1", "week3"});
        EXPECT_FALSE(QFileInfo::exists(archiveCopy(before[1])));
        later->form->close();
    }
}

} // namespace
} // namespace encoder

// One application object for the whole run, made before the tests and gone before the program's
// static objects are: widgets, event loops and simulated input need it. No test needs a display,
// and listing the tests must work without one too.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
