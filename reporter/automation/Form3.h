#pragma once
// "Tabularix - Schedule compacting database": the compaction schedule, kept in [cpct] and the held settings.
#include "platform/ui/Dialogs.h"
#include "reporter/automation/ScheduleControls.h"
#include "reporter/core/MaintenanceSchedule.h"
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

#include <QPushButton>
#include <QWidget>

namespace reporter {

class Form3 : public QWidget {
    Q_OBJECT
public:
    // A window of its own, deleted when closed; show() it (it is not modal).
    Form3(Settings& values, const iniEdit& settings, platform::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void Form_Load();
    void Combo1_Click();
    void Command1_Click(); // OK
    void Command2_Click(); // Delete

    Settings& m_values; // what the window edits, besides TYRP.ini
    const iniEdit& m_settings;
    platform::Dialogs& m_dialogs;
    ScheduleControls m_controls; // Label1..4, Combo1..4
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

} // namespace reporter
