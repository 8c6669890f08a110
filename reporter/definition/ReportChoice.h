#pragma once
// The choice of one registered report that the edit and delete windows share: a heading, a combo box
// of the report list whose text can also be typed, and one button. Only a name of the list is taken.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"

#include <QString>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;

namespace reporter {

struct ReportChoice {
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;

    // Lays the controls out in `window` (objectNames "Label1", "Combo1", "Command1").
    static ReportChoice build(QDialog* window, const QString& heading, const QString& button);

    // Form_Load: the registered reports in list order, none chosen.
    void fill(const Module1& module) const;

    // The name of the list that the box's text names; "" once the user has been told why there is
    // none: `nothingChosen` for an empty text, or a name that is not registered.
    QString chosen(const Module1& module, platform::Dialogs& dialogs, const QString& nothingChosen) const;
};

// The name of the report list that `typed` names (without regard to case, as the catalogue compares
// names), or "" when the list holds none.
QString listedReport(const Module1& module, const QString& typed);

} // namespace reporter
