#include "platform/ui/WindowKeys.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// A title bar's icon and its three buttons, with their spacing, at the common themes' sizes.
constexpr int titleBarDecorations = 160;

// Activates its modal window whenever the owner it watches is activated.
class ActivationPass : public QObject {
public:
    ActivationPass(QWidget* owner, QWidget* modal) : QObject(modal), m_owner(owner), m_modal(modal)
    {
        owner->installEventFilter(this);
    }
    ~ActivationPass() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_owner && event->type() == QEvent::WindowActivate && m_modal->isVisible())
            QTimer::singleShot(0, m_modal, [modal = m_modal] {
                if (modal->isVisible())
                    modal->activateWindow();
            });
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    QWidget* m_modal;
};

// Return and Enter press a window's main button and Escape closes it, as a dialog's own keys do: on
// the keys that reach the window because the widget that has them leaves them to it. A key in an
// open list never reaches it, as the list is a window of its own. Shortcuts would not do: the list
// closes on the key it takes before the shortcuts are looked up, so the window would act on it too.
class WindowKeys : public QObject {
public:
    WindowKeys(QWidget* window, QPushButton* main) : QObject(window), m_window(window), m_main(main)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) ||
                           (key->key() == Qt::Key_Enter && (key->modifiers() & ~Qt::KeypadModifier) == 0);
        if (enter) {
            if (m_main && m_main->isVisible() && m_main->isEnabled())
                m_main->click();
            return true;
        }
        if (key->matches(QKeySequence::Cancel)) {
            m_window->close();
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    QPointer<QPushButton> m_main;
};

} // namespace

void passActivation(QWidget* owner, QWidget* modal)
{
    new ActivationPass(owner, modal);
    QTimer::singleShot(0, modal, [modal] {
        if (modal->isVisible())
            modal->activateWindow();
    });
}

void putKeysIn(QWidget* box)
{
    if (box->window()->isVisible())
        box->window()->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
}

void giveWindowKeys(QWidget* window, QPushButton* main)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(button == main);
    }
    if (qobject_cast<QDialog*>(window) == nullptr) // a dialog presses its default button and rejects itself
        new WindowKeys(window, main);
}

int titleWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + titleBarDecorations;
}

void fitTitle(QWidget* window)
{
    QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    size = size.expandedTo(window->minimumSizeHint());
    size.setWidth(std::max(size.width(), titleWidth(window)));
    window->resize(size);
}

} // namespace platform
