#pragma once
// What every window of the programs does alike: Enter does its main action, Escape closes it, and
// its title is shown whole in the title bar.
class QPushButton;
class QWidget;

namespace platform {

// Enter presses `main` (nullptr: Enter presses nothing) and Escape closes `window`, wherever the
// focus is in the window, also in a window that is not a dialog. No other button takes Enter for
// having the focus; Space still presses it. A key pressed while a list of the window is open belongs
// to the list: Enter chooses its item, Escape closes it, and the window does nothing. A dialog that
// must ask before it closes does so in its reject(), which Escape and the close box both reach.
void giveWindowKeys(QWidget* window, QPushButton* main);

// Widens `window`, when it would be narrower, so that the title bar has room for its whole title.
// Call it once the window's layout is complete and before it is shown.
void fitTitle(QWidget* window);

// The width that a title bar needs for `window`'s title: its text at the title bar's bold font, with
// room for the window's icon and buttons.
int titleWidth(const QWidget* window);

// Puts the keys in `box`: what the user types next goes there. Called before its window is shown,
// the window opens with the focus in it; called after a refusal's message has gone, its window takes
// the keys back from wherever the message left them.
void putKeysIn(QWidget* box);

// While `modal` (a window modal to `owner`) is shown, `owner` passes the keys on to it whenever it
// becomes the active window: a chooser that closes gives the focus back to its own parent, the
// owner, also when the owner has just opened `modal`.
void passActivation(QWidget* owner, QWidget* modal);

} // namespace platform
