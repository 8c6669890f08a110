#include "platform/ui/WindowKeys.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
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
    if (qobject_cast<QDialog*>(window) != nullptr)
        return; // a dialog presses its default button on Enter and rejects on Escape itself

    const auto press = [main] {
        if (main != nullptr && main->isVisible() && main->isEnabled())
            main->click();
    };
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        QObject::connect(new QShortcut(key, window), &QShortcut::activated, window, press);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                     &QWidget::close);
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
