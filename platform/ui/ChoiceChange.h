#pragma once
// Lists whose choice fills other boxes. Qt's `activated` says that the user's action named an item,
// not that the choice changed: an editable box whose text was set in code (with no current item)
// emits it for the item its text names whenever the box loses the keys, which its own list does by
// opening, and names it in any case, writing the item's spelling over the text; choosing the item a
// box shows emits it again. Acting on it would empty and refill the boxes that follow the list
// behind the user's back.
#include <QObject>

#include <functional>

class QComboBox;

namespace platform {

// Runs `handler` when the user's action on `box` (an item chosen from its list, with the arrow keys
// or the wheel, or a typed item name when the box loses the keys) leaves it with another text than
// it held before: the text last put there in code, or by the user's last choice. Names match in any
// case: the list's own spelling of a name held in another case is no change. A text being typed
// is not held: until a choice ends the typing, the boxes that follow the list still follow the text
// before it. The connection ends with `receiver`.
void onChoiceChanged(QComboBox* box, QObject* receiver, std::function<void()> handler);

// Runs `handler` at each choice the user makes: every change as above, and an item chosen from the
// open list also when it is the item the box shows, or the list's own spelling of the name it holds.
// A list only opened, or the box left with the text it held, is no choice. For a list whose choice
// means "this one", not "fill the others".
void onChoice(QComboBox* box, QObject* receiver, std::function<void()> handler);

// Keeps the text put into an editable `box` in code, or chosen, when the user only looks: whenever
// the box loses the keys, its own list opening included, Qt writes over a name held in another case
// the spelling of the item that names it. The two functions above keep it for their boxes as well.
void keepHeldText(QComboBox* box);

template <typename Window> void onChoiceChanged(QComboBox* box, Window* window, void (Window::*handler)())
{
    onChoiceChanged(box, window, [window, handler] { (window->*handler)(); });
}

template <typename Window> void onChoice(QComboBox* box, Window* window, void (Window::*handler)())
{
    onChoice(box, window, [window, handler] { (window->*handler)(); });
}

} // namespace platform
