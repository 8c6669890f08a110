#pragma once
// The report chooser of a manual report run: the user picks one registered report, and "Next >>"
// makes it the current report. Cancel, or closing the window, leaves the current report cleared.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace reporter {

class Form12 : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    static const QString chooseReport; // "Next >>" without a registered report's name

    Form12(Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void Form_Load();
    void Command1_Click(); // "Next >>"
    void Command2_Click(); // "Cancel"

    Module1& m_module;
    platform::Dialogs& m_dialogs;

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

} // namespace reporter
