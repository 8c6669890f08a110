#include "platform/ui/ChoiceChange.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include <utility>
#include <vector>

namespace platform {

namespace {

// Follows one box: the text it holds, and whether an activation is a change of it. Every user
// action that can make a choice (a click or a key in the box or in its open list, the wheel, the
// box losing the keys) reaches one of the watched parts first, so a text put there in code before
// that action is what the box held, and a text that the action itself put there is the choice.
// Names are matched without regard to case: the list's own spelling of the name held is the same
// name, no change of it.
class ChoiceWatch : public QObject {
public:
    explicit ChoiceWatch(QComboBox* box)
        : QObject(box), m_box(box), m_held(box->currentText()), m_shown(box->currentText())
    {
        for (QObject* part : watchedParts())
            part->installEventFilter(this);
        if (QLineEdit* edit = box->lineEdit()) {
            connect(edit, &QLineEdit::textEdited, this, [this] { m_typing = true; });
            connect(edit, &QLineEdit::textChanged, this, &ChoiceWatch::textChanged);
        } else {
            connect(box, &QComboBox::currentTextChanged, this, &ChoiceWatch::textChanged);
        }
        connect(box, &QComboBox::activated, this, &ChoiceWatch::activated);
    }

    static ChoiceWatch* of(QComboBox* box)
    {
        for (QObject* child : box->children())
            if (auto* watch = dynamic_cast<ChoiceWatch*>(child))
                return watch;
        return new ChoiceWatch(box);
    }

    enum class Runs { OnChange, OnEveryChoice };

    void add(QObject* receiver, Runs runs, std::function<void()> handler)
    {
        m_handlers.push_back({receiver, runs, std::move(handler)});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::FocusOut:
            m_changedInAction = false;
            m_typing = false;
            m_inList = watched != m_box && watched != m_box->lineEdit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::vector<QObject*> watchedParts() const
    {
        std::vector<QObject*> parts{m_box};
        if (QLineEdit* edit = m_box->lineEdit())
            parts.push_back(edit);
        // The open list is a popup of its own: its clicks and keys reach its view, not the box.
        QAbstractItemView* view = m_box->view();
        parts.push_back(view);
        parts.push_back(view->viewport());
        return parts;
    }

    void textChanged(const QString& text)
    {
        const QString shownBefore = std::exchange(m_shown, text);
        // Typing, and the completion the box adds to a key typed, change nothing held until a
        // choice ends them.
        const QLineEdit* edit = m_box->lineEdit();
        if (m_restoring || m_typing || (edit && edit->isModified()))
            return;
        m_before = m_held;
        m_shownBefore = shownBefore;
        m_held = text;
        m_changedInAction = true;
    }

    void activated()
    {
        const QString before = m_changedInAction ? m_before : m_held;
        // The action put the list's spelling over the text held, not over a text typed.
        const bool heldRewritten = m_changedInAction && m_shownBefore == before;
        const bool inList = m_inList;
        m_held = m_box->currentText();
        m_changedInAction = false;
        m_typing = false;
        m_inList = false;
        const bool changed = m_held.compare(before, Qt::CaseInsensitive) != 0;
        if (!changed && !inList) {
            // An editable box that loses the keys, its own list opening included, takes the item that
            // its text names in any case and writes the item's spelling over the text: a name stored
            // in another case would be rewritten while the user only looked.
            if (heldRewritten && m_held != before)
                restore(before);
            return;
        }
        // A handler may close the window and so end this watch with its box.
        const QPointer<ChoiceWatch> alive(this);
        const auto handlers = m_handlers;
        for (const Handler& handler : handlers) {
            if (!alive)
                return;
            if (handler.receiver && (changed || handler.runs == Runs::OnEveryChoice))
                handler.run();
        }
    }

    // Puts `text` back as the box showed it, with the item spelt so as current, or none.
    void restore(const QString& text)
    {
        m_restoring = true;
        const int item = m_box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        m_box->setCurrentIndex(item);
        if (item < 0)
            m_box->setEditText(text);
        m_restoring = false;
        m_held = text;
    }

    QComboBox* m_box;
    QString m_held;        // the text the boxes that follow the list were filled for
    QString m_before;      // the text held before the last change not typed: before the choice, if the action made it
    QString m_shown;       // the text the box shows, typed or not
    QString m_shownBefore; // the text the box showed before the last change not typed
    bool m_restoring = false;
    bool m_changedInAction = false;
    bool m_typing = false;
    bool m_inList = false; // the action under way is in the open list
    struct Handler {
        QPointer<QObject> receiver;
        Runs runs;
        std::function<void()> run;
    };
    std::vector<Handler> m_handlers;
};

} // namespace

void onChoiceChanged(QComboBox* box, QObject* receiver, std::function<void()> handler)
{
    ChoiceWatch::of(box)->add(receiver, ChoiceWatch::Runs::OnChange, std::move(handler));
}

void onChoice(QComboBox* box, QObject* receiver, std::function<void()> handler)
{
    ChoiceWatch::of(box)->add(receiver, ChoiceWatch::Runs::OnEveryChoice, std::move(handler));
}

void keepHeldText(QComboBox* box)
{
    ChoiceWatch::of(box);
}

} // namespace platform
