#pragma once
// The mail server window "Tabularix - Mail server setting": server, domain and sender, and whether
// the server is reached over a dial-up connection (whose values Form9 sets). Its OK stores [smtp] and,
// with the dial-up off, empties [ras]. Opened without being modal from the main window's menu and
// modally from the schedule list window; it has no Cancel: closing it stores nothing.
#include "platform/dialup/Dialup.h"
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reporter {

class Form9;

class Form4 : public QDialog {
    Q_OBJECT
public:
    Form4(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, platform::Dialup& dialup,
          QWidget* parent = nullptr);

    // Shows Form9 modally; tests drive the window themselves instead of running its modal loop.
    std::function<void(Form9&)> showForm9;

private:
    void Form_Load();
    void Check1_Click(bool checked);
    void Command2_Click();
    void Command1_Click();
    void openForm9();

    Settings& m_values; // what the window edits, besides TYRP.ini
    const iniEdit& m_settings;
    platform::Dialogs& m_dialogs;
    platform::Dialup& m_dialup;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // the mail server
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr; // the domain
    QLabel* Label2 = nullptr;
    QLineEdit* Text3 = nullptr; // the sender
    QCheckBox* Check1 = nullptr;
    QPushButton* Command2 = nullptr; // "Dialup property"
    QPushButton* Command1 = nullptr; // "OK"
};

} // namespace reporter
