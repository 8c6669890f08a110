#pragma once
// The dial-up settings window "Tabularix - Dialup connection": the entry (from the dial-up
// component's list, or typed), user name and password. Its OK stores them in memory and in TYRP.ini
// and switches the dial-up on at once. Shown modally from Form4.
#include "platform/dialup/Dialup.h"
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reporter {

class Form9 : public QDialog {
    Q_OBJECT
public:
    Form9(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, platform::Dialup& dialup,
          QWidget* parent = nullptr);

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void refuse(const QString& text, QWidget* box = nullptr); // the keys go to `box`, the box refused

    Settings& m_values; // what the window edits, besides TYRP.ini
    const iniEdit& m_settings;
    platform::Dialogs& m_dialogs;
    platform::Dialup& m_dialup;

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr; // the entry; its text can be typed
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr; // the user name
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr; // the password, masked
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

} // namespace reporter
