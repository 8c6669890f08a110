#pragma once
// The controls that the compaction and backup schedule windows share: the four combo boxes with
// their labels, laid out in rows, the weekday and date pairs in one place.
#include "platform/ui/Dialogs.h"
#include "reporter/core/MaintenanceSchedule.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace reporter {

struct ScheduleControls {
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr; // frequency
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr; // time
    QLabel* Label3 = nullptr;
    QComboBox* Combo3 = nullptr; // weekday
    QLabel* Label4 = nullptr;
    QComboBox* Combo4 = nullptr; // date of the month

    // Builds the controls into the first rows of `grid`; `timeLabel` is Label2's caption.
    static ScheduleControls build(QWidget* window, QGridLayout* grid, const QString& timeLabel);

    // Shows the day pair that the frequency asks for, hides the other.
    void showDayBoxesFor(const QString& frequency);
    // Form_Load: every text from the stored values, also when empty.
    void load(const ScheduleTexts& texts);
    ScheduleTexts texts() const;
    void clear(); // Delete: the four texts emptied
    // Shows scheduleRefusal's message for the texts, when there is one, and puts the keys in the box
    // it refuses; false when it refused.
    bool accepted(platform::Dialogs& dialogs) const;
};

// The box of a schedule window that `fault` refuses: the frequency, the time, or the day box that
// `freq` shows (the weekday or the date); the frequency when there is no fault.
QComboBox* refusedBox(JobFault fault, const QString& freq, QComboBox* frequency, QComboBox* time, QComboBox* weekday,
                      QComboBox* date);

} // namespace reporter
