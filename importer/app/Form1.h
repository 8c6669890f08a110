#pragma once
// The import program's main window and start-up object: finds the data library at start-up, takes
// workbooks in by Browse, drops, the command line and the hand-off folder, and offers the menus for
// the data location, the registration of a data form, the deletion of one import, help and about.
#include "importer/core/Module1.h"
#include "importer/core/Services.h"
#include "importer/core/WaysIn.h"
#include "platform/ui/EchoingDialogs.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QEventLoop;
class QPushButton;
class QTimer;

namespace library {
class DataLocationOperations;
}

namespace encoder {

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // `commandLine`: the program's arguments, its own name and Qt's options taken off; each names a
    // workbook, a relative one taken from the current folder. Both timers start here.
    Form1(Module1& module, Services& services, QStringList commandLine, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: the data location, the catalogue check, the command-line import and the hand-off
    // folder, in that order, a failing step skipped. main() runs it once the event loop runs.
    void Form_Load();

    // How the program ends: after a command-line or hand-off import, from the End menu and when the
    // window closes. main() ends the process at once with the status; tests record it. The window
    // starts nothing after it.
    using EndProgram = std::function<void(int status)>;
    void setEndProgram(EndProgram endProgram) { m_endProgram = std::move(endProgram); }
    bool ended() const { return m_ended; }
    // 0 unless a workbook of the command line or the hand-off folder did not land.
    int exitStatus() const { return m_exitStatus; }

    // The folder chooser of the data-location operations; "" when cancelled.
    QString BrowseFolder();
    // The number of registrations of the data form `strNewFile` (0: not registered).
    int CheckRegisterForm(const QString& strNewFile) const;
    // Imports the archive copy `strFileName` of a workbook of the data form `strImportFileName`,
    // stamped `dtImportTime`, showing its progress on ProgressBar1 and Label2. True when it landed.
    bool RWData(const QString& strFileName, const QString& strImportFileName, const QDateTime& dtImportTime);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Menus.
    void MDataLoc_Click();
    void MEnd_Click();
    void MRegNew_Click();
    void MDelete_Click();
    void MHelp2_Click();
    void MAbout_Click();
    // Ways in.
    void Command1_Click();
    void Form_OLEDragDrop(const QStringList& files);
    void Text1_OLEDragDrop(const QStringList& files);
    void ImportFromCommandLine(const QStringList& workbooks);
    void Timer1_Timer();
    void Timer2_Timer();

    library::DataLocationOperations locations();
    void importDropped(const QStringList& files);
    // Opens the registration windows for `path` and waits, letting window events run, until they
    // have closed; true when the registration was finished.
    bool registerForImport(const QString& path);
    void setNormalMode();
    void setCommandLineMode();
    void showProgress(int maximum, int value, bool visible);
    void endProgram(int status);
    void buildControls();
    void buildMenus();

    Module1& m_module;
    Services& m_services;
    // Start-up and the ways in show their dialogs through these. While a command line or a hand-off
    // runs (a script or another program started it), each dialog is also written to standard error.
    platform::EchoingDialogs m_waysInDialogs;
    Services m_waysInServices;
    QStringList m_commandLine;
    ImportSequence m_sequence;
    EndProgram m_endProgram;
    bool m_ended = false;
    int m_exitStatus = 0;
    bool m_handOffRefusalReported = false;
    QEventLoop* m_registrationWait = nullptr; // while a way in waits for the registration windows

    // Controls.
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // the drop box
    QPushButton* Command1 = nullptr;
    QListWidget* List1 = nullptr; // the command-line list
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QFrame*, 2> Line1{};
    QTimer* Timer1 = nullptr; // polls the hand-off folder
    QTimer* Timer2 = nullptr; // ends the hand-off window

    // Menus.
    QMenu* MFile = nullptr;
    QAction* MDataLoc = nullptr;
    QAction* MBar1 = nullptr;
    QAction* MEnd = nullptr;
    QMenu* MOption = nullptr;
    QAction* MRegNew = nullptr;
    QAction* MBar3 = nullptr;
    QAction* MDelete = nullptr;
    QMenu* MHelp = nullptr;
    QAction* MHelp2 = nullptr;
    QAction* MBar2 = nullptr;
    QAction* MAbout = nullptr;
};

} // namespace encoder
