#pragma once
// The schedule add window Form6 and the schedule edit window Form7: one report of the registered
// list, a frequency, a weekday or a day of the month, a time, and whether the report is mailed. Both
// share their controls; they differ in their defaults and in what their OK stores.
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace reporter {

// What the schedule windows open of other parts of the program; an unset one is not offered.
struct ScheduleWindowHooks {
    std::function<void()> showMailServerSettings; // Form4, modal
    // FormRegNewRep, modal and in front; the function given is called once it has closed.
    std::function<void(std::function<void()>)> registerNewReport;
};

class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    // A schedule is stored only when the list can take it: the refusals are shown and the window stays.
    void Command1_Click();

protected:
    ScheduleDialog(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent);

    // Fills Combo1 from the library's report catalogue; false when no report is registered.
    bool fillReportList();
    void Combo2_Click();
    void showDayBoxes(const QString& freq);
    void emailBoxClicked(bool checked);
    void Command3_Click();
    // The day box that a frequency asks for: the weekday's, the date's, or none ("").
    QString dayFor(const QString& freq) const;
    // Refuses a schedule that could never run or that the record cannot hold (a report file named
    // `fileName`); true when the boxes can be stored.
    bool checkSchedule(const QString& fileName);
    // Shows the refusal and puts the keys in `box`, the box refused, when there is one.
    void refuse(const QString& text, QWidget* box = nullptr);
    virtual bool store() = 0;

    Module1& m_module;
    Services& m_services;
    ScheduleWindowHooks m_hooks;
    std::vector<RegisteredReport> m_reports; // arrSchReportID: the list's reports by position
    ScheduleEntry m_draft;                   // the schedule as the window makes it

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr; // report file
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr; // frequency
    QLabel* Label3 = nullptr;
    QComboBox* Combo3 = nullptr; // time
    QLabel* Label4 = nullptr;
    QComboBox* Combo4 = nullptr; // weekday
    QLabel* Label5 = nullptr;
    QComboBox* Combo5 = nullptr; // day of the month
    QCheckBox* Check1 = nullptr;
    QPushButton* Command3 = nullptr; // "Option"
    QPushButton* Command1 = nullptr; // "OK"
    QPushButton* Command2 = nullptr; // "Cancel"
};

// Adds one schedule at the end of the list.
class Form6 : public ScheduleDialog {
    Q_OBJECT
public:
    Form6(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent = nullptr);
    // Fills the report list; with none registered, offers the registration first. `loaded` is called
    // when the window is ready to be shown: at once, or once the registration has closed, with the
    // report list read again so that a report registered there can be chosen.
    void Form_Load(std::function<void()> loaded = {});

private:
    bool store() override;
};

// Changes the schedule at position intSchSelected.
class Form7 : public ScheduleDialog {
    Q_OBJECT
public:
    Form7(Module1& module, Services& services, ScheduleWindowHooks hooks, QWidget* parent = nullptr);
    void Form_Load();

private:
    void Combo1_Click();
    bool store() override;

    bool m_blnReportChanged = false;
    int m_position = 0;
};

// A mail server is set up when its setting is neither empty nor "No" (the user declined to set one).
bool mailServerSetUp(const Settings& settings);

} // namespace reporter
