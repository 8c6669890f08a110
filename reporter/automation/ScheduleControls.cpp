#include "reporter/automation/ScheduleControls.h"

#include "platform/ui/WindowKeys.h"

namespace reporter {

namespace {

QComboBox* combo(QWidget* window, const char* name, const QStringList& items, const QString& designText)
{
    auto* box = new QComboBox(window);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true); // the boxes take typed text too, but their lists stay as they are
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentText(designText);
    return box;
}

QLabel* label(QWidget* window, const char* name, const QString& caption)
{
    auto* text = new QLabel(caption, window);
    text->setObjectName(QLatin1String(name));
    return text;
}

} // namespace

ScheduleControls ScheduleControls::build(QWidget* window, QGridLayout* grid, const QString& timeLabel)
{
    ScheduleControls c;
    c.Label1 = label(window, "Label1", QStringLiteral("Frequency"));
    c.Combo1 = combo(window, "Combo1", frequencyList(), QStringLiteral("Everyday"));
    c.Label2 = label(window, "Label2", timeLabel);
    c.Combo2 = combo(window, "Combo2", hourList(), QStringLiteral("00:00"));
    c.Label3 = label(window, "Label3", QStringLiteral("Day of the week"));
    c.Combo3 = combo(window, "Combo3", weekdayList(), QStringLiteral("Sun"));
    c.Label4 = label(window, "Label4", QStringLiteral("Date of the month"));
    c.Combo4 = combo(window, "Combo4", monthDateList(), QStringLiteral("1"));
    grid->addWidget(c.Label1, 0, 0);
    grid->addWidget(c.Combo1, 0, 1);
    grid->addWidget(c.Label2, 1, 0);
    grid->addWidget(c.Combo2, 1, 1);
    // The two day pairs share one place; at most one of them shows.
    grid->addWidget(c.Label3, 2, 0);
    grid->addWidget(c.Combo3, 2, 1);
    grid->addWidget(c.Label4, 2, 0);
    grid->addWidget(c.Combo4, 2, 1);
    return c;
}

void ScheduleControls::showDayBoxesFor(const QString& frequency)
{
    const DayBoxes boxes = dayBoxesFor(frequency);
    Label3->setVisible(boxes == DayBoxes::Weekday);
    Combo3->setVisible(boxes == DayBoxes::Weekday);
    Label4->setVisible(boxes == DayBoxes::MonthDate);
    Combo4->setVisible(boxes == DayBoxes::MonthDate);
}

void ScheduleControls::load(const ScheduleTexts& texts)
{
    Combo1->setCurrentText(texts.Freq);
    showDayBoxesFor(texts.Freq);
    Combo2->setCurrentText(texts.Time);
    Combo3->setCurrentText(texts.Day);
    Combo4->setCurrentText(texts.Date);
}

ScheduleTexts ScheduleControls::texts() const
{
    return {Combo1->currentText(), Combo2->currentText(), Combo3->currentText(), Combo4->currentText()};
}

bool ScheduleControls::accepted(platform::Dialogs& dialogs) const
{
    const ScheduleTexts boxes = texts();
    const QString refusal = scheduleRefusal(boxes);
    if (refusal.isEmpty())
        return true;
    dialogs.message(refusal, platform::Icon::Exclamation, platform::Buttons::Ok);
    platform::putKeysIn(refusedBox(scheduleFault(boxes), boxes.Freq, Combo1, Combo2, Combo3, Combo4));
    return false;
}

QComboBox* refusedBox(JobFault fault, const QString& freq, QComboBox* frequency, QComboBox* time, QComboBox* weekday,
                      QComboBox* date)
{
    switch (fault) {
    case JobFault::Time:
        return time;
    case JobFault::Day:
        return dayBoxesFor(freq) == DayBoxes::Weekday ? weekday : date;
    case JobFault::Frequency:
    case JobFault::None:
        break;
    }
    return frequency;
}

void ScheduleControls::clear()
{
    for (QComboBox* box : {Combo1, Combo2, Combo3, Combo4})
        box->setCurrentText({});
}

} // namespace reporter
