#pragma once
// The mouse wheel on a page that scrolls: it scrolls the page, also where the pointer passes over a
// list on the way, so that no list changes its choice behind the user's back.
class QWidget;

namespace platform {

// The wheel over a list of `page` (every list in it now) that does not have the keys scrolls the
// page and leaves the list's choice; the wheel gives the keys to no list. A list that has the keys,
// which a click or Tab gives it, still turns with the wheel.
void wheelScrollsPastLists(QWidget* page);

} // namespace platform
