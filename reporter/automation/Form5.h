#pragma once
// The schedule list window: the schedules in a grid, and Add new, Edit, Delete and OK. When it opens
// it reads the mail server setting again, unless the program holds one the file could not take, and,
// when none is set, offers to set one up.
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"
#include "reporter/core/iniEdit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace reporter {

class Form5 : public QDialog {
    Q_OBJECT
public:
    Form5(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent = nullptr);

    void Form_Load();
    void FillGrid();

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void MSFlexGrid1_MouseUp(int row);
    void MSFlexGrid1_RowColChange(int row);
    void openModal(QDialog* window);

    Module1& m_module;
    Services& m_services;
    ScheduleWindowHooks m_hooks;
    iniEdit m_ini;

    QLabel* Label1 = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // "Add new"
    QPushButton* Command2 = nullptr; // "Edit"
    QPushButton* Command3 = nullptr; // "Delete "
    QPushButton* Command4 = nullptr; // "OK"
};

} // namespace reporter
