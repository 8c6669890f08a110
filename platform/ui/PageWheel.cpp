#include "platform/ui/PageWheel.h"

#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

// Leaves the wheel over a list without the keys to the list's parents, the page's scroll area among
// them: an ignored wheel goes on to the parent.
class ListWheel : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void wheelScrollsPastLists(QWidget* page)
{
    auto* wheel = new ListWheel(page);
    for (QComboBox* box : page->findChildren<QComboBox*>()) {
        box->setFocusPolicy(Qt::StrongFocus); // not the wheel's own, which would give it the keys first
        box->installEventFilter(wheel);
    }
}

} // namespace platform
