/*
 * Runs the main window of the import program and brings workbooks in by four ways: the Browse
 * button, a file drop, the command line and a polled hand-off folder. Each way gives its path to
 * the one import sequence, which calls back into this window to register an unknown form or to
 * write the data. Start-up settles the data location and unfinished imports before the first
 * import runs. An import can wait in a nested event loop, so the window may be closed meanwhile;
 * endProgram records that in m_ended, and code that goes on after an import tests it first.
 */
#include "importer/app/Form1.h"

#include "importer/app/Form2.h"
#include "importer/app/FormRegNew.h"
#include "importer/app/frmAbout.h"
#include "importer/core/ArchiveCopy.h"
#include "importer/core/CommandLine.h"
#include "importer/core/FirstRun.h"
#include "importer/core/HandOff.h"
#include "importer/core/ProgramName.h"
#include "importer/core/WorkbookImport.h"
#include "library/DataLocationOperations.h"
#include "library/LibraryPaths.h"
#include "library/WorkbookFiles.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/HelpPage.h"
#include "platform/ui/HorizontalLine.h"

#include "platform/os/FreedMemory.h"
#include "platform/os/StartUpSteps.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace encoder {

namespace {

constexpr int handOffPollInterval = 1000;    // ms
// Counted from the window's creation, this leaves room for about ten polls at one a second. A
// workbook that arrives after Timer2 has fired is not picked up by this run.
constexpr int handOffWindowInterval = 10000; // ms
const char helpFile[] = "Tabularix-Encoder.html";

void warn(const std::string& message)
{
    platform::warn(programName, message);
}

template <typename Step> void runStep(const char* name, Step step)
{
    platform::runStep(programName, name, step);
}

} // namespace

// The sequence works with m_waysInServices, whose dialogs are m_waysInDialogs, so the questions of
// an import can be echoed to the log while most menu commands use the plain m_services. Members
// are initialised in the order the class declares them, not in the order of this list, so
// m_waysInDialogs has to be declared before m_waysInServices, and that before m_sequence.
Form1::Form1(Module1& module, Services& services, QStringList commandLine, QWidget* parent)
    : QMainWindow(parent), m_module(module), m_services(services),
      m_waysInDialogs(services.dialogs, services.folders.program()), m_waysInServices{m_waysInDialogs, services.clock,
                                                                                      services.folders},
      m_commandLine(std::move(commandLine)),
      m_sequence(
          module, m_waysInServices, [this](const QString& path) { return registerForImport(path); },
          [this](const QString& file, const QString& name, const QDateTime& time) { return RWData(file, name, time); })
{
    setObjectName("Form1");
    setWindowTitle("Tabularix - Encoder");
    platform::takeFileDrops(this, [this](const QStringList& files) { Form_OLEDragDrop(files); });
    buildControls();
    buildMenus();

    // The hand-off window runs from the window's creation, start-up included.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(handOffPollInterval);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(handOffWindowInterval);
    connect(Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    Timer1->start();
    Timer2->start();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("central");

    Label1 = new QLabel("Specify Excel data form to read", central);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit(central);
    Text1->setObjectName("Text1");
    // A line edit has drop handling of its own, so a file dropped on the box would not reach the
    // window's handler; the box is given one as well.
    platform::takeFileDrops(Text1, [this](const QStringList& files) { Text1_OLEDragDrop(files); });
    Command1 = new QPushButton("Browse", central);
    Command1->setObjectName("Command1");
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    List1 = new QListWidget(central);
    List1->setObjectName("List1");
    Label2 = new QLabel("Reading Excel format ...", central);
    Label2->setObjectName("Label2");
    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName("ProgressBar1");
    Line1 = {platform::horizontalLine(central, "Line1_0"), platform::horizontalLine(central, "Line1_1")};

    auto* layout = new QGridLayout(central);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Text1, 1, 0);
    layout->addWidget(Command1, 1, 1);
    layout->addWidget(List1, 2, 0, 1, 2);
    layout->addWidget(Line1[0], 3, 0, 1, 2);
    layout->addWidget(Label2, 4, 0, 1, 2);
    layout->addWidget(ProgressBar1, 5, 0, 1, 2);
    layout->addWidget(Line1[1], 6, 0, 1, 2);
    // The empty last row takes all spare height, which keeps the controls together at the top when
    // the window grows.
    layout->setRowStretch(7, 1);
    setCentralWidget(central);
    resize(480, 220);

    // The label and bar appear only while showProgress asks for them, and the list only in
    // command-line mode.
    Label2->hide();
    ProgressBar1->hide();
    List1->hide();
}

void Form1::buildMenus()
{
    // The ampersand marks the access key, so this menu opens with Alt+F.
    MFile = menuBar()->addMenu("File(&F)");
    MFile->setObjectName("MFile");
    MDataLoc = MFile->addAction("Data Location(&D)", this, &Form1::MDataLoc_Click);
    MDataLoc->setObjectName("MDataLoc");
    MBar1 = MFile->addSeparator();
    MBar1->setObjectName("MBar1");
    MEnd = MFile->addAction("End(&E)", this, &Form1::MEnd_Click);
    MEnd->setObjectName("MEnd");

    MOption = menuBar()->addMenu("Option(&O)");
    MOption->setObjectName("MOption");
    MRegNew = MOption->addAction("Register new data form(&R)", this, &Form1::MRegNew_Click);
    MRegNew->setObjectName("MRegNew");
    MBar3 = MOption->addSeparator();
    MBar3->setObjectName("MBar3");
    MDelete = MOption->addAction("Delete data(&D)", this, &Form1::MDelete_Click);
    MDelete->setObjectName("MDelete");

    MHelp = menuBar()->addMenu("Help(&H)");
    MHelp->setObjectName("MHelp");
    MHelp2 = MHelp->addAction("Tabularix Help(&H)", this, &Form1::MHelp2_Click);
    MHelp2->setObjectName("MHelp2");
    MBar2 = MHelp->addSeparator();
    MBar2->setObjectName("MBar2");
    MAbout = MHelp->addAction("About(&A)", this, &Form1::MAbout_Click);
    MAbout->setObjectName("MAbout");
}

// Built afresh for each call. It asks through m_waysInDialogs, so location questions at start-up
// are echoed whenever echoing is on.
library::DataLocationOperations Form1::locations()
{
    return library::DataLocationOperations(m_waysInDialogs, m_services.folders.settingsName(),
                                           m_services.folders.resources());
}

// ---- Start-up

void Form1::Form_Load()
{
    // A command line comes from a script or another program: what start-up asks goes to its log too.
    m_waysInDialogs.setEchoing(!m_commandLine.isEmpty());
    runStep("the first-run set-up", [this] {
        FirstRun firstRun(m_waysInServices);
        if (firstRun.needed())
            firstRun.run();
    });
    // The add-in installation has ended by now; a command-line import below may end the program
    // before the last step, so the transient catalogue goes here as well.
    runStep("removing the transient catalogue", [this] { FirstRun(m_services).removeTransientCatalogue(); });
    runStep("the data location", [this] {
        const auto outcome = locations().checkLocationAtStartup(m_module.strDataLocation);
        if (outcome.status == library::LocationOutcome::Status::Failed)
            warn(outcome.failure.toStdString());
    });
    runStep("the catalogue check", [this] {
        const auto outcome = locations().checkCatalogueAtStartup(m_module.strDataLocation);
        if (outcome.status == library::LocationOutcome::Status::Failed)
            warn(outcome.failure.toStdString());
    });
    // This comes after both checks and before the first use of the location by an import, so later
    // code works with one spelling of the folder: "/data/forms/" becomes "/data/forms".
    m_module.strDataLocation = library::removeTrailingSeparator(m_module.strDataLocation);
    // Imports that a killed program left unfinished are settled before any other import begins.
    runStep("settling unfinished imports", [this] { settleUnfinishedImports(m_module.strDataLocation); });

    if (!m_commandLine.isEmpty()) {
        runStep("the command-line import",
                [this] { ImportFromCommandLine(commandLineWorkbooks(m_commandLine, QDir::currentPath())); });
        // When the list has run to its end or was stopped, endProgram has been called and the rest
        // of start-up is skipped. When a registration was left unfinished, m_ended is still false:
        // start-up goes on and the window stays open in command-line mode.
        if (m_ended)
            return;
    } else {
        setNormalMode();
    }
    m_waysInDialogs.setEchoing(false);

    // The program never makes the hand-off folder: the sender does.
    runStep("the hand-off folder", [this] {
        // Timer1_Timer returns at once while this path is empty. Setting it only now keeps a tick
        // that fires during a start-up dialog or a command-line import from beginning a hand-off
        // import too early.
        m_module.strHandOffFolder = m_services.folders.temporary() + u'/' + QLatin1String(HandOffFolder::folderName);
    });
    runStep("removing the transient catalogue", [this] { FirstRun(m_services).removeTransientCatalogue(); });
    show();
}

void Form1::setNormalMode()
{
    List1->hide();
    Label1->show();
    Text1->show();
    Command1->show();
}

// Hides the box and the Browse button, but files can still be dropped on the window; importDropped
// turns those away while the sequence is running.
void Form1::setCommandLineMode()
{
    List1->show();
    Label1->hide();
    Text1->hide();
    Command1->hide();
}

// m_ended is set before anything else, so code that wakes up because of this call already sees
// that the program is ending. The status is kept as well as passed on, and m_endProgram may be
// unset, in which case only the state changes.
void Form1::endProgram(int status)
{
    m_ended = true;
    m_exitStatus = status;
    Timer1->stop();
    Timer2->stop();
    // Non-null only while registerForImport waits. Quitting its loop lets that method return
    // false, so the import that asked for the registration unwinds instead of waiting for a window
    // nobody will finish.
    if (m_registrationWait != nullptr)
        m_registrationWait->quit();
    if (m_endProgram)
        m_endProgram(status);
}

// ---- Data location

QString Form1::BrowseFolder()
{
    return locations().browseFolder();
}

void Form1::MDataLoc_Click()
{
    // Qt does not support exceptions that leave a slot, so a failure ends here as a message.
    try {
        locations().mDataLocClick(m_module.strDataLocation);
    } catch (const std::exception& error) {
        m_services.dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                   platform::Buttons::Ok);
    }
}

// ---- Menus

void Form1::MEnd_Click()
{
    // Usually 0, but 1 after a command-line registration was left unfinished, so a calling script
    // learns that not every workbook landed.
    endProgram(m_exitStatus);
}

void Form1::MRegNew_Click()
{
    // registerForImport sets this flag to true and does not reset it. Without this line a
    // registration started from the menu after an import would look as if an import were waiting
    // for it.
    m_module.handshake.blnRegFromImport = false;
    auto* window = new FormRegNew(m_module, m_services, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void Form1::MDelete_Click()
{
    auto* window = new Form2(m_module, m_services, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Has to be set before show(), since Qt does not apply a new modality to a visible window.
    // show() returns at once, but the main window takes no input until Form2 closes.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

void Form1::MHelp2_Click()
{
    platform::openHelpPage(m_services.dialogs, m_services.opener, this, m_services.folders.resources(),
                           QLatin1String(helpFile));
}

void Form1::MAbout_Click()
{
    auto* about = new frmAbout(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

// ---- Ways in

void Form1::Command1_Click()
{
    // Tested before the file dialog opens, so the user is not asked for a file that would then be
    // refused.
    if (m_ended || m_sequence.refuseWhileRunning())
        return;
    const QString path = m_services.dialogs.chooseFile("Open", library::workbookFilter);
    // An empty path means the user cancelled the dialog; strPickedPath then keeps its earlier
    // value.
    if (path.isEmpty())
        return;
    m_module.strPickedPath = path;
    m_sequence.run(path);
}

void Form1::Form_OLEDragDrop(const QStringList& files)
{
    importDropped(files);
}

void Form1::Text1_OLEDragDrop(const QStringList& files)
{
    importDropped(files);
}

void Form1::importDropped(const QStringList& files)
{
    // Only the first file of a drop is taken.
    if (m_ended || files.isEmpty() || m_sequence.refuseWhileRunning())
        return;
    // first() needs a non-empty list, which the test above ensures. The box only displays the
    // path; the sequence is given it directly.
    Text1->setText(files.first());
    m_sequence.run(files.first());
}

// Imports the workbooks one after another and turns the results into the exit status, 0 only when
// each one landed. Of three workbooks, a declined second still lets the third run and the program
// ends with 1; a stopped second ends it with 1 and the third is not tried. An empty list ends with
// 0.
void Form1::ImportFromCommandLine(const QStringList& workbooks)
{
    setCommandLineMode();
    // Form_Load shows the window only as its last step, so it is shown here for the list and the
    // progress bar to be seen during the imports.
    show();
    List1->clear();
    List1->addItems(workbooks);
    m_waysInDialogs.setEchoing(true);

    bool allLanded = true;
    for (int item = 0; item < workbooks.size(); ++item) {
        List1->setCurrentRow(item);
        const QString& workbook = workbooks[item];
        const ImportResult result = m_sequence.run(workbook);
        // The window can be closed while the sequence waits for a registration. endProgram has
        // then already given the exit status, and a second call from here would replace it.
        if (m_ended)
            return;
        switch (result.outcome) {
        case ImportOutcome::Landed:
            break;
        case ImportOutcome::Failed:
        case ImportOutcome::Declined:
        case ImportOutcome::Refused: // the refusal has said why; the next item follows
            allLanded = false;
            warn("\"" + workbook.toStdString() + "\" was not imported");
            break;
        case ImportOutcome::Stopped:
            // A failing catalogue lookup or archive copy stops the list; its message has been
            // acknowledged, so the program ends and nobody waits for a window with nothing to do.
            warn("the command-line import stopped at \"" + workbook.toStdString() +
                 "\"; the workbooks after it were not imported");
            endProgram(1);
            return;
        case ImportOutcome::Unfinished:
            // The user left the registration unfinished: the rest is not imported and the program
            // stays with the user, saying at its end that not every workbook landed.
            warn("the registration of \"" + workbook.toStdString() +
                 "\" was left unfinished; the command-line import stopped there");
            m_exitStatus = 1;
            return;
        }
    }
    endProgram(allLanded ? 0 : 1);
}

// Takes at most one workbook per run of the program. A tick that finds nothing to do leaves the
// timer running for the next one; once a workbook is taken, the timer is stopped and nothing here
// starts it again, whatever the result. A landed or failed import is answered with a reply and
// ends the program, while a declined one ends it without a reply.
void Form1::Timer1_Timer()
{
    if (m_ended || m_module.strHandOffFolder.isEmpty())
        return;
    const HandOffFolder folder(m_module.strHandOffFolder);
    if (!folder.exists())
        return;
    if (!folder.isSafe()) {
        // Another user could have put workbooks there or planted links: the folder is not used.
        if (!m_handOffRefusalReported)
            warn("the hand-off folder " + folder.path().toStdString() +
                 " is not used: it must be a folder (not a link) of this user's own that no one else can write "
                 "into, inside the private temporary folder");
        // The folder is checked again on every tick, so without this flag the same warning would
        // be repeated each second until Timer2 fires.
        m_handOffRefusalReported = true;
        return;
    }
    if (m_sequence.running()) // the workbook waits for a later tick
        return;
    const QString workbook = folder.firstWorkbook();
    if (workbook.isEmpty())
        return;

    // Stopped before the import, because timers keep firing in the nested event loop of a
    // registration and a later tick would look at the same workbook again.
    Timer1->stop();
    Text1->setText(workbook);
    m_waysInDialogs.setEchoing(true);
    const ImportResult result = m_sequence.run(workbook);
    if (m_ended)
        return;
    switch (result.outcome) {
    case ImportOutcome::Declined:
        // The workbook is removed although nothing was imported, so a later start of the program
        // does not offer it again.
        HandOffFolder::removeWorkbook(workbook);
        endProgram(1);
        return;
    case ImportOutcome::Unfinished:
    case ImportOutcome::Refused:
    case ImportOutcome::Stopped:
        // Nothing was imported and no reply is due: the workbook stays and the program runs on.
        m_waysInDialogs.setEchoing(false);
        return;
    case ImportOutcome::Landed:
    case ImportOutcome::Failed:
        break;
    }
    // A failed import is answered too, with whatever archive path its result holds. The workbook
    // is removed even if the reply cannot be written, but status 0 needs both: an import that
    // landed without its reply ends with 1.
    bool replied = true;
    try {
        folder.writeReply(result.strArchivePath);
    } catch (const std::exception& error) {
        replied = false;
        m_waysInDialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation,
                                platform::Buttons::Ok);
    }
    HandOffFolder::removeWorkbook(workbook);
    endProgram(result.outcome == ImportOutcome::Landed && replied ? 0 : 1);
}

// Closes the hand-off window. Timer2 is stopped as well because a QTimer repeats by default. An
// import that a tick has already begun is not affected and runs to its end.
void Form1::Timer2_Timer()
{
    Timer1->stop();
    Timer2->stop();
}

// Opens the registration window and holds the import until it closes, while the nested event loop
// keeps both windows alive. The handshake fields are filled before the window is made, so it finds
// the path and cleared flags from the start. The result is true only for a registration that was
// finished while the program is still running.
bool Form1::registerForImport(const QString& path)
{
    RegistrationHandshake& handshake = m_module.handshake;
    handshake.blnRegFromImport = true;
    handshake.strRegFilePath = path;
    handshake.blnRegClosed = false;
    // Only a registration finished for this request counts, not an earlier one of this run.
    handshake.blnRegFinished = false;

    // Connected before the window exists, so that no closed signal is missed. The loop is a local
    // object, and its destruction on return also removes the connection.
    QEventLoop wait;
    connect(&handshake, &RegistrationHandshake::closed, &wait, &QEventLoop::quit);
    auto* window = new FormRegNew(m_module, m_waysInServices, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // A quit() that arrives before exec() has no effect on the loop. If the registration closed or
    // the program ended while the window was being shown, exec() would wait for a signal that has
    // already passed, so both flags are tested first.
    if (!handshake.blnRegClosed && !m_ended) {
        m_registrationWait = &wait;
        wait.exec();
        m_registrationWait = nullptr;
    }
    return handshake.blnRegFinished && !m_ended;
}

// ---- Import

int Form1::CheckRegisterForm(const QString& strNewFile) const
{
    // The member hides the free function of the same name, so the call needs the namespace in
    // front of it to reach that function.
    return encoder::CheckRegisterForm(m_module.strDataLocation, strNewFile);
}

// The sequence calls this to write one workbook's data. The import takes its own copy of the data
// location, reports through the echoing dialogs and drives the progress bar through the callback;
// false means that nothing landed.
bool Form1::RWData(const QString& strFileName, const QString& strImportFileName, const QDateTime& dtImportTime)
{
    WorkbookImport import(m_module.strDataLocation, m_waysInDialogs,
                          [this](int maximum, int value, bool visible) { showProgress(maximum, value, visible); });
    const bool landed = import.RWData(strFileName, strImportFileName, dtImportTime);
    // The window may stay open for hours after an import; a command-line run ends instead.
    if (m_commandLine.isEmpty())
        platform::releaseFreedMemory();
    return landed;
}

// An import of a form with three data areas comes here with 0 to 3 of 3, then with 0 and visible
// false. A maximum of 0, from a form without data areas, makes QProgressBar show its busy
// indicator instead of a percentage.
void Form1::showProgress(int maximum, int value, bool visible)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 3, a value of 5 of 8 would be dropped.
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setValue(value);
    ProgressBar1->setVisible(visible);
    Label2->setVisible(visible);
    // Paint the progress; user input waits until the import has ended, so nothing can start inside it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Form1::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Keeps a close that happens after endProgram, for example while the application shuts its
    // windows, from ending the program a second time and replacing its exit status.
    if (!m_ended)
        endProgram(m_exitStatus);
}

} // namespace encoder
