#pragma once
// "Tabularix - Schedule Backup": the backup schedule and the folder that receives the scheduled
// backups, kept in [backup] and the held settings.
#include "platform/ui/Dialogs.h"
#include "reporter/automation/ScheduleControls.h"
#include "reporter/core/MaintenanceSchedule.h"
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace reporter {

class Form14 : public QWidget {
    Q_OBJECT
public:
    // A window of its own, deleted when closed; show() it (it is not modal). It edits the backup
    // values of `module`'s settings and refuses a folder inside `module`'s data library.
    Form14(Module1& module, const iniEdit& settings, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QString ChooseFolder(); // the folder chooser, "" when cancelled

private:
    void Form_Load();
    void Combo1_Click();
    void Command1_Click(); // OK
    void Command2_Click(); // Browse
    void Command3_Click(); // Delete

    Module1& m_module;
    Settings& m_values; // what the window edits, besides TYRP.ini
    const iniEdit& m_settings;
    platform::Dialogs& m_dialogs;
    ScheduleControls m_controls; // Label1..4, Combo1..4
    QLabel* Label5 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
};

} // namespace reporter
