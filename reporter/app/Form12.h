#pragma once
// The report chooser of a manual report run: the user picks one registered report, and "Next >>"
// makes it the chosen report of this run. Cancel, or closing the window, chooses none.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ReportRun.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace reporter {

class Form12 : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    static const QString chooseReport; // "Next >>" without a registered report's name

    Form12(const Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // The report that "Next >>" chose; nothing until then, and after Cancel.
    const std::optional<ReportRequest>& chosen() const { return m_chosen; }

private:
    void Form_Load();
    void Command1_Click(); // "Next >>"
    void Command2_Click(); // "Cancel"

    const Module1& m_module;
    platform::Dialogs& m_dialogs;
    std::optional<ReportRequest> m_chosen;

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

} // namespace reporter
