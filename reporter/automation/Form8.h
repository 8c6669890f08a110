#pragma once
// The email option window: the title, To and CC lists, body and zipping of one schedule's mail. Its
// OK writes the schedule's email option file (made when the schedule has none) and records the
// file's name in the schedule being added or edited.
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace reporter {

class Form8 : public QDialog {
    Q_OBJECT
public:
    // `schedule`: the schedule being added or edited, whose strMailFile names the file.
    Form8(ScheduleEntry& schedule, Services& services, QWidget* parent = nullptr);

    void Form_Load();

private:
    void Command1_Click();
    void Command2_Click();
    // Shows `text` and gives the keys to `box`; the window stays open and nothing is written.
    void refuse(const QString& text, QLineEdit* box);

    ScheduleEntry& m_schedule;
    Services& m_services;

    QLabel* Label1 = nullptr;
    QLineEdit* Text2 = nullptr; // title
    QLabel* Label2 = nullptr;
    QLineEdit* Text3 = nullptr; // To
    QLabel* Label3 = nullptr;
    QLineEdit* Text4 = nullptr;      // CC
    QPlainTextEdit* Text1 = nullptr; // body
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

} // namespace reporter
