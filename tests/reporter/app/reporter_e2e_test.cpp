// The report program as a user meets it once installed: `cmake --install` into a folder of the
// test's own and a fresh user. The import program makes the data library and imports three filled-in
// workbooks of one data form; the report program is set up on that library, a report form is
// registered and defined through the windows, the report is made by hand with a period changed for
// that run, scheduled with mail and run by the installed executable against a mail server on the
// loopback, and the library is compacted and backed up. The steps that need a user's answers drive
// the programs' windows in this process, with the installed resources and the same user's folders;
// the unattended run is the installed executable's own. Saved reports are read back by LibreOffice
// and compared with values that plain SQL computes from the datafile.
#include "importer/app/Form1.h"
#include "importer/app/FormRegNew.h"
#include "importer/app/FormRegNewD.h"
#include "importer/core/Module1.h"
#include "importer/core/Services.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "reporter/app/Form1.h"
#include "reporter/automation/Form5.h"
#include "reporter/automation/Form8.h"
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"
#include "reporter/definition/FormRegNewRep.h"
#include "reporter/definition/FormRepDetail.h"
#include "tests/importer/core/importer_support.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/InstalledPrograms.h"
#include "tests/support/LibreOffice.h"
#include "tests/support/LoopbackSmtpServer.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/WindowActions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString orders = QStringLiteral("Orders.xlsx");
const QString reportForm = QStringLiteral("Report.xlsx");
const QString storedPeriod = QStringLiteral("specific date=2005/06/01:2005/06/30");
const QString changedPeriod = QStringLiteral("specific date=2005/06/01:2005/07/31");
const QString recipient = QStringLiteral("boss@example.org");

QString fixture(const QString& relative)
{
    return QStringLiteral(TABULARIX_SOURCE_DIR "/tests/reporter/app/fixtures/e2e/") + relative;
}

// A sheet's cells by address ("B3") as LibreOffice shows them; empty cells are left out.
using Cells = std::map<QString, QString>;

Cells cellsOfCsv(const std::vector<std::string>& lines)
{
    Cells cells;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const QStringList fields = QString::fromStdString(lines[row]).split(',');
        for (int column = 0; column < fields.size() && column < 26; ++column) {
            QString field = fields[column];
            if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"'))
                field = field.mid(1, field.size() - 2);
            if (!field.isEmpty())
                cells[QChar('A' + column) + QString::number(row + 1)] = field;
        }
    }
    return cells;
}

void trigger(QWidget* window, const char* action)
{
    auto* found = window->findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    ASSERT_TRUE(found->isEnabled()) << action;
    found->trigger();
}

// A user's choice of an item of a list: the box's handler runs.
void choose(QWidget* window, const QString& box, const QString& item)
{
    auto* combo = window->findChild<QComboBox*>(box);
    ASSERT_NE(combo, nullptr) << box.toStdString();
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << item.toStdString() << " in " << box.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Text typed into a drop-down box, which runs no handler.
void typeInto(QWidget* window, const QString& box, const QString& text)
{
    auto* combo = window->findChild<QComboBox*>(box);
    ASSERT_NE(combo, nullptr) << box.toStdString();
    combo->setEditText(text);
}

void select(QWidget* window, const QString& option)
{
    auto* button = window->findChild<QRadioButton*>(option);
    ASSERT_NE(button, nullptr) << option.toStdString();
    button->click();
}

// Presses the mouse on a grid cell, as a user does.
void clickCell(QTableWidget* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    ASSERT_TRUE(cell.isValid()) << "row " << row << ", column " << column;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

class ReporterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_installed.install()); }

    QString path(const QString& relative) const { return m_installed.path(relative); }
    QString location() const { return path("data/Tabularix_Data"); }
    library::LibraryPaths library() const { return library::LibraryPaths(location()); }
    QString reporterSettings() const { return path("config/Tabularix_Reporter"); }

    // ---- The import program: a library, the data form, three imports.

    void makeLibraryWithThreeImports()
    {
        ScriptedDialogsForTest dialogs;
        platform::SystemClock clock;
        platform::Folders folders("Tabularix_Encoder", m_installed.programFolder());
        encoder::Services services{dialogs, clock, folders};
        encoder::Module1 module;
        encoder::Form1 form(module, services, QStringList());
        int ended = 0;
        form.setEndProgram([&ended](int) { ++ended; });
        dialogs.answer(platform::Answer::Ok);
        dialogs.answerFolder(path("data"));
        form.Form_Load();
        ASSERT_EQ(module.strDataLocation, location());

        // The data form: the amounts by month and region, the clerk, the day.
        dialogs.answerFile(fixture("form/" + orders));
        trigger(&form, "MRegNew");
        runEvents();
        auto* registration = form.findChild<encoder::FormRegNew*>();
        ASSERT_NE(registration, nullptr);
        click(registration, "Command1");
        auto* wizard = registration->findChild<encoder::FormRegNewD*>();
        ASSERT_NE(wizard, nullptr);
        encoder::testing::fillWizardPage(wizard, "Amount", "Orders", "B3", "D4");
        encoder::testing::fillWizardLabel(wizard, encoder::testing::LabelAxis::X, "Month", "B2", "D2");
        encoder::testing::fillWizardLabel(wizard, encoder::testing::LabelAxis::Y, "Region", "A3", "A4");
        click(wizard, "Command2");
        encoder::testing::fillWizardPage(wizard, "Clerk", "Orders", "B6");
        click(wizard, "Command2");
        encoder::testing::fillWizardPage(wizard, "Day", "Orders", "B7");
        click(wizard, "Command3");
        runEvents();
        ASSERT_TRUE(QFileInfo::exists(library().datafile(orders)));
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(ended, 0);
        form.close();
        runEvents();

        // The installed program imports the workbooks named on its command line and ends.
        ASSERT_NO_FATAL_FAILURE(m_installed.runToEnd(
            "Tabularix_Encoder", {fixture("week1/" + orders), fixture("week2/" + orders), fixture("week3/" + orders)}));
        EXPECT_EQ(column("SELECT [Data] FROM [Data] WHERE [DataName] = 'Day' ORDER BY [RegID]"),
                  (QStringList{"2005/06/03", "2005/06/10", "2005/07/08"}));
    }

    // ---- Plain SQL over the datafile: what the report's cells must show.

    QStringList column(const QString& sql, const QStringList& values = {}) const
    {
        platform::Database db(library::toPath(library().datafile(orders)), platform::Database::Mode::ReadOnly);
        auto rows = db.prepare(sql.toStdString());
        for (int i = 0; i < values.size(); ++i)
            rows.bind(i + 1, values[i].toStdString());
        QStringList found;
        while (rows.step())
            found << QString::fromStdString(rows.text(0));
        return found;
    }

    // A sum as the sheet shows a number.
    QString sum(const QString& sql, const QStringList& values) const
    {
        const QStringList found = column(sql, values);
        EXPECT_EQ(found.size(), 1);
        return QString::number(found.value(0).toDouble());
    }

    // The report's cells for the summary's period from `first` to `last`: the form's own texts, kept,
    // and what the three entries fill.
    Cells expectedReport(const QString& first, const QString& last) const
    {
        Cells cells = {{"A1", "Orders report"}, {"A2", "North by import"}, {"A7", "Total"},
                       {"A9", "Region"},        {"A10", "South"},          {"A11", "North"}};
        // The North amounts of every import, in import order and as each import stored them,
        // across each row, then down.
        const QStringList north =
            column("SELECT [Data] FROM [Data] WHERE [DataName] = 'Amount' AND [Parameter_Y1] = 'North' "
                   "ORDER BY [RegID], rowid");
        EXPECT_EQ(north.size(), 9);
        for (int i = 0; i < north.size() && i < 9; ++i)
            cells[QChar('B' + i % 3) + QString::number(3 + i / 3)] = north[i];
        // The amounts of the imports whose day lies in the period.
        cells["B7"] = sum("SELECT SUM([Data]) FROM [Data] WHERE [DataName] = 'Amount' AND [RegID] IN "
                          "(SELECT [RegID] FROM [Data] WHERE [DataName] = 'Day' AND [Data] BETWEEN ?1 AND ?2)",
                          {first, last});
        // The months as read from the data, A -> Z, across the top; the regions of the form down
        // the side; the sum of every import's amounts where they cross.
        const QStringList months = column("SELECT DISTINCT [Parameter_X1] FROM [Data] WHERE [DataName] = 'Amount' "
                                          "ORDER BY [Parameter_X1]");
        EXPECT_EQ(months.size(), 3);
        const QStringList regions = {"South", "North"};
        for (int x = 0; x < months.size() && x < 3; ++x) {
            cells[QChar('B' + x) + QString("9")] = months[x];
            for (int y = 0; y < regions.size(); ++y)
                cells[QChar('B' + x) + QString::number(10 + y)] =
                    sum("SELECT SUM([Data]) FROM [Data] WHERE [DataName] = 'Amount' AND [Parameter_X1] = ?1 AND "
                        "[Parameter_Y1] = ?2",
                        {months[x], regions[y]});
        }
        return cells;
    }

    // A saved report as LibreOffice reads it.
    Cells readBack(const QString& workbook, const QString& scratch) const
    {
        const QString soffice = findSoffice();
        EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice (soffice) is not installed";
        if (soffice.isEmpty())
            return {};
        return cellsOfCsv(firstSheetAsCsv(soffice, workbook, path(scratch)));
    }

    // ---- The report program in this process, as main() makes it but with scripted dialogs.

    struct Reporter {
        explicit Reporter(const QString& programFolder)
            : services{dialogs, clock, platform::Folders("Tabularix_Reporter", programFolder)}
        {
        }
        ScriptedDialogsForTest dialogs;
        platform::FixedClock clock{QDateTime(QDate(2005, 8, 1), QTime(9, 0))};
        reporter::Services services;
        reporter::Module1 module;
        std::unique_ptr<reporter::Form1> form;
    };

    std::unique_ptr<Reporter> startReporter()
    {
        auto session = std::make_unique<Reporter>(m_installed.programFolder());
        session->form = std::make_unique<reporter::Form1>(session->module, session->services);
        session->form->setTrayAvailable(true);
        session->form->setEndProgram([](int) {});
        return session;
    }

    // Its scheduler stays still: the installed program runs the schedules.
    static void load(Reporter& session)
    {
        session.form->Form_Load();
        session.form->timer1()->stop();
        session.form->timer2()->stop();
    }

    template <typename Window> static Window* shown(QWidget* owner, const char* name = nullptr)
    {
        for (Window* window : owner->findChildren<Window*>(name ? QString(name) : QString())) {
            if (window->isVisible())
                return window;
        }
        return nullptr;
    }

    // A data area of the wizard's page: the amounts into the sheet's cells `from` to `to`.
    static void amountsInto(QWidget* wizard, const QString& from, const QString& to)
    {
        select(wizard, "Option2");
        choose(wizard, "Combo10", "Report");
        type(wizard, "Text4", from);
        type(wizard, "Text7", to);
        choose(wizard, "Combo11", orders);
        choose(wizard, "Combo12", "Amount");
    }

    // The definition of the report's three entries through the wizard.
    void defineReport(QWidget* wizard)
    {
        // 1: a plain area, the North amounts, across each row then down.
        amountsInto(wizard, "B3", "D5");
        select(wizard, "Option13");
        select(wizard, "Option14");
        select(wizard, "Option16");
        choose(wizard, "Combo3_7", "-Parameter_Y1-Region");
        choose(wizard, "Combo4_7", "=");
        typeInto(wizard, "Combo5_7", "North");
        click(wizard, "Command2");
        ASSERT_EQ(wizard->findChild<QLineEdit*>("Text3")->text(), "2");

        // 2: a summary cell, the sum of the amounts of the imports whose day lies in June.
        select(wizard, "Option1");
        choose(wizard, "Combo9", "Report");
        type(wizard, "Text2", "B7");
        choose(wizard, "Combo1", orders);
        choose(wizard, "Combo2", "Amount");
        choose(wizard, "Combo20", "Sum");
        choose(wizard, "Combo21", "Day");
        typeInto(wizard, "Combo22", storedPeriod);
        click(wizard, "Command2");

        // 3: a table, months read from the data A -> Z by the regions that the form lists.
        amountsInto(wizard, "B10", "D11");
        for (const char* copied : {"Combo3_7", "Combo4_7", "Combo5_7"})
            typeInto(wizard, copied, "");
        select(wizard, "Option3");
        choose(wizard, "Combo13", "-Parameter_X1-Month");
        type(wizard, "Text5_0", "B9");
        type(wizard, "Text6_0", "D9");
        select(wizard, "Option6");
        select(wizard, "Option11");
        choose(wizard, "Combo14", "-Parameter_Y1-Region");
        type(wizard, "Text5_1", "A10");
        type(wizard, "Text6_1", "A11");
        choose(wizard, "Combo19", "Sum");
        click(wizard, "Command3");
        runEvents();
    }

    InstalledPrograms m_installed;
};

TEST_F(ReporterEndToEnd, InstalledLayoutHoldsTheReportProgramAndItsResources)
{
    const QString share = m_installed.resources();
    EXPECT_TRUE(QFileInfo(m_installed.program("Tabularix_Reporter")).isExecutable());
    EXPECT_EQ(fileBytes(share + "/report.mdb"), fileBytes(QStringLiteral(TABULARIX_RESOURCE_DIR "/report.mdb")));
    EXPECT_TRUE(fileBytes(share + "/Tabularix-Reporter.html").contains("Tabularix_Reporter"));

    QFile entry(path("prefix/share/applications/Tabularix_Reporter.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    EXPECT_TRUE(lines.contains("Type=Application")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1\"").arg(m_installed.program("Tabularix_Reporter"))))
        << lines.join('\n').toStdString();
}

TEST_F(ReporterEndToEnd, UserDefinesAReportMakesItByHandMailsItOnScheduleCompactsAndBacksUp)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryWithThreeImports());
    LoopbackSmtpServer server;
    QString handMade;
    Cells handMadeCells;

    {
        // First start: the report program asks for the library and sets it up.
        auto reporter = startReporter();
        reporter->dialogs.answer(platform::Answer::Ok);
        reporter->dialogs.answerFolder(location());
        load(*reporter);
        EXPECT_EQ(reporter->module.strDataLocation, location());
        EXPECT_EQ(fileBytes(reporterSettings() + "/DataLocation.txt"), (location() + "\r\n").toUtf8());
        EXPECT_EQ(fileBytes(library().reportCatalogue()), fileBytes(m_installed.resources() + "/report.mdb"));
        reporter::Form1* form = reporter->form.get();

        // The report form, registered and defined.
        {
            SCOPED_TRACE("definition");
            trigger(form, "MRegisterNew");
            runEvents();
            auto* registration = shown<reporter::FormRegNewRep>(form);
            ASSERT_NE(registration, nullptr);
            reporter->dialogs.answerFile(fixture(reportForm));
            click(registration, "Command1");
            runEvents();
            ASSERT_NE(registration->wizard(), nullptr);
            ASSERT_NO_FATAL_FAILURE(defineReport(registration->wizard()));
            EXPECT_EQ(shown<reporter::FormRegNewRep>(form), nullptr) << "Finish closes the registration";
            ASSERT_EQ(reporter->module.reports.size(), 1u);
            EXPECT_EQ(reporter->module.reports[0].strFile, reportForm);
            EXPECT_TRUE(reporter->dialogs.allAnswered());
        }

        // Made by hand, with the summary's period widened to July for this run only.
        {
            SCOPED_TRACE("by hand");
            click(form, "Command1");
            runEvents();
            QDialog* chooser = shown<QDialog>(form, "Form12");
            ASSERT_NE(chooser, nullptr) << "\"Create report now\" opens the report chooser";
            chooser->findChild<QComboBox*>("Combo1")->setEditText(reportForm);
            click(chooser, "Command1");
            runEvents();
            QDialog* periods = shown<QDialog>(form, "Form11");
            ASSERT_NE(periods, nullptr);
            auto* grid = periods->findChild<QTableWidget*>("MSFlexGrid1");
            ASSERT_NE(grid, nullptr);
            const QList<QTableWidgetItem*> stored = grid->findItems(storedPeriod, Qt::MatchExactly);
            ASSERT_EQ(stored.size(), 1);
            ASSERT_NO_FATAL_FAILURE(clickCell(grid, stored[0]->row(), stored[0]->column()));
            choose(periods, "Combo1", "specific date");
            periods->findChild<QDateEdit*>("DTPicker1")->setDate(QDate(2005, 6, 1));
            periods->findChild<QDateEdit*>("DTPicker2")->setDate(QDate(2005, 7, 31));
            click(periods, "Command1");
            EXPECT_EQ(stored[0]->text(), changedPeriod);
            reporter->dialogs.answer(platform::Answer::Ok);
            click(periods, "Command2");
            runEvents();
            // The report the closing message names, in the report's folder.
            const QString shown = reporter->dialogs.shown().back().text;
            const QString saving = QStringLiteral(" is created and saved in ") + library().reportFolder(reportForm);
            ASSERT_TRUE(shown.startsWith("Report : ") && shown.endsWith(saving)) << shown.toStdString();
            handMade = library().reportFolder(reportForm) + '/' + shown.mid(9).chopped(saving.size());
            ASSERT_TRUE(QFileInfo(handMade).isFile()) << handMade.toStdString();
            handMadeCells = readBack(handMade, "soffice/hand");
            EXPECT_EQ(handMadeCells, expectedReport("2005/06/01", "2005/07/31"));
        }

        // The mail server, then a schedule in the current minute and one in the next (a start on
        // the minute's edge still meets one), each mailed.
        {
            SCOPED_TRACE("schedule");
            trigger(form, "MEmailAccount");
            runEvents();
            QDialog* mailServer = shown<QDialog>(form, "Form4");
            ASSERT_NE(mailServer, nullptr);
            type(mailServer, "Text1", server.address());
            type(mailServer, "Text2", "example.org");
            type(mailServer, "Text3", "reports@example.org");
            click(mailServer, "Command1");
            runEvents();
            EXPECT_EQ(reporter->module.settings.strSmtpServer, server.address());

            click(form, "Command3");
            runEvents();
            auto* list = shown<reporter::Form5>(form);
            ASSERT_NE(list, nullptr);
            const QDateTime now = QDateTime::currentDateTime();
            for (const QDateTime& at : {now, now.addSecs(60)}) {
                click(list, "Command1");
                runEvents();
                auto* add = shown<reporter::Form6>(list);
                ASSERT_NE(add, nullptr);
                choose(add, "Combo1", reportForm);
                choose(add, "Combo2", "Everyday");
                typeInto(add, "Combo3", at.toString("HH:mm"));
                add->findChild<QCheckBox*>("Check1")->click();
                auto* options = shown<reporter::Form8>(add);
                ASSERT_NE(options, nullptr);
                type(options, "Text2", "Orders report");
                type(options, "Text3", recipient);
                options->findChild<QPlainTextEdit*>("Text1")->setPlainText("The orders of June.");
                click(options, "Command1");
                runEvents();
                EXPECT_TRUE(add->findChild<QCheckBox*>("Check1")->isChecked());
                click(add, "Command1");
                runEvents();
                reporter->clock.advanceSeconds(1); // each schedule's email option file has a name of its own
            }
            ASSERT_EQ(reporter->module.schedules.intSchCount(), 2);
            click(list, "Command4");
            runEvents();
            EXPECT_TRUE(reporter->dialogs.allAnswered());
        }
        form->close();
        runEvents();
    }

    // The installed program starts on the library, runs the schedule due this minute and mails
    // the report.
    QJsonObject mail;
    QString scheduled;
    {
        SCOPED_TRACE("installed program");
        QProcessEnvironment environment = m_installed.userEnvironment();
        environment.insert("TABULARIX_TIMER_INTERVAL", "100");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(path("home"));
        program.start(m_installed.program("Tabularix_Reporter"), QStringList{});
        ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
        // Generous: the run and the mail normally take a second or two. A job that fails says so on
        // standard error, and no mail will come then.
        const QDeadlineTimer deadline(150000);
        QString standardError;
        while (server.mails().isEmpty() && !standardError.contains("Tabularix_Reporter:") && !deadline.hasExpired() &&
               program.state() == QProcess::Running) {
            program.waitForFinished(200);
            standardError += QString::fromLocal8Bit(program.readAllStandardError());
        }
        EXPECT_EQ(program.state(), QProcess::Running) << standardError.toStdString();
        program.terminate();
        if (!program.waitForFinished(30000))
            program.kill();
        program.waitForFinished();
        ASSERT_FALSE(server.mails().isEmpty()) << "no mail came: " << standardError.toStdString();
        mail = server.mails().first();
    }
    {
        SCOPED_TRACE("mail");
        EXPECT_EQ(mail["rcpt_tos"].toArray(), QJsonArray{recipient});
        EXPECT_EQ(mail["mail_from"].toString(), "reports@example.org");
        EXPECT_EQ(mail["headers"].toObject()["Subject"].toString(), "Orders report");
        EXPECT_EQ(mail["body"].toString().trimmed(), "The orders of June.");
        const QJsonArray attachments = mail["attachments"].toArray();
        ASSERT_EQ(attachments.size(), 1);
        const QJsonObject attachment = attachments[0].toObject();
        const QString name = attachment["filename"].toString();
        EXPECT_TRUE(name.endsWith(reportForm)) << name.toStdString();
        const QByteArray bytes = QByteArray::fromBase64(attachment["data"].toString().toLatin1());
        scheduled = library().reportFolder(reportForm) + '/' + name;
        EXPECT_EQ(fileBytes(scheduled), bytes) << "the mailed report is the one saved";
        ASSERT_TRUE(QDir().mkpath(path("mailed")));
        writeFile(path("mailed/") + name, bytes);

        // The schedule used the stored period: June's imports for the summary; every other cell is
        // the hand-made report's.
        const Cells mailed = readBack(path("mailed/") + name, "soffice/mailed");
        EXPECT_EQ(mailed, expectedReport("2005/06/01", "2005/06/30"));
        Cells same = handMadeCells;
        same["B7"] = mailed.count("B7") ? mailed.at("B7") : QString();
        EXPECT_EQ(mailed, same);
    }

    // A later start compacts and backs the library up.
    {
        SCOPED_TRACE("maintenance");
        auto reporter = startReporter();
        load(*reporter);
        EXPECT_TRUE(reporter->dialogs.shown().empty());
        reporter::Form1* form = reporter->form.get();
        const QStringList amounts = column("SELECT [RegID] || ' ' || [Data] FROM [Data] ORDER BY [RegID], rowid");
        trigger(form, "MCompactNow");
        runEvents();
        EXPECT_EQ(column("SELECT [RegID] || ' ' || [Data] FROM [Data] ORDER BY [RegID], rowid"), amounts);
        EXPECT_EQ(column("PRAGMA integrity_check"), QStringList{"ok"});

        ASSERT_TRUE(QDir().mkpath(path("backups")));
        reporter->dialogs.answerFolder(path("backups"));
        reporter->dialogs.answer(platform::Answer::Ok); // the closing message says where the archive is
        trigger(form, "MBackupNow");
        runEvents();
        const QStringList made = QDir(path("backups")).entryList(QDir::Files);
        ASSERT_EQ(made, QStringList{"(2005-08-01_09-00-00)Tabularix_Data.Zip"});
        const QString archive = path("backups/") + made[0];
        ASSERT_EQ(runUnzip({"-t", archive}), 0) << "Debian's unzip must accept the archive";
        ASSERT_EQ(runUnzip({"-q", archive, "-d", path("restored")}), 0);
        EXPECT_EQ(treeOf(path("restored/Tabularix_Data")).size(), treeOf(location()).size());
        const QString restored = path("restored/Tabularix_Data");
        for (const QString& file : {QString("/Report_Forms/") + reportForm, "/Forms/" + orders,
                                    "/Reports/" + reportForm + '/' + QFileInfo(handMade).fileName(),
                                    "/Reports/" + reportForm + '/' + QFileInfo(scheduled).fileName()})
            EXPECT_EQ(fileBytes(restored + file), fileBytes(location() + file)) << file.toStdString();
        platform::Database copy(
            library::toPath(restored + "/Database/" + QFileInfo(library().datafile(orders)).fileName()),
            platform::Database::Mode::ReadOnly);
        auto rows = copy.prepare("SELECT [RegID] || ' ' || [Data] FROM [Data] ORDER BY [RegID], rowid");
        QStringList restoredAmounts;
        while (rows.step())
            restoredAmounts << QString::fromStdString(rows.text(0));
        EXPECT_EQ(restoredAmounts, amounts);
        EXPECT_TRUE(reporter->dialogs.allAnswered());
        form->close();
        runEvents();
    }
}

} // namespace
