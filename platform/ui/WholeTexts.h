#pragma once
// Controls sized to show their texts whole.
class QComboBox;
class QLineEdit;
class QString;
class QTableView;

namespace platform {

// Widens each column of `grid` that is narrower than its header or one of its cells, on one line;
// a column is never made narrower than it is. Call it after the cells have been written.
void widenColumnsToContents(QTableView* grid);

// Makes `box` as wide as `sample` typed into it, and no wider unless its window is widened: a box
// for a cell reference or a short name asks for no more room than that.
void fitSample(QLineEdit* box, const QString& sample);

// Makes `box` at least wide enough to show `text` in its edit field.
void fitText(QComboBox* box, const QString& text);

// The width of `box`'s edit field, where its text is shown.
int editFieldWidth(const QComboBox* box);

} // namespace platform
