#pragma once
// The period window of a manual report run: lists the run's data entries that have a period and
// lets the user replace any of those periods for this run only. It changes the run table in memory,
// never the stored definition; the run goes on when the window closes, by "Finish >>" or otherwise.
#include "platform/ui/Dialogs.h"
#include "reporter/core/DataEntry.h"
#include "reporter/core/ManualReporting.h"

#include <QDate>
#include <QDialog>

#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace reporter {

class Form11 : public QDialog {
    Q_OBJECT
public:
    static const QString caption;
    // The item data role that marks an editable period cell (its text is bold too).
    static constexpr int editableRole = Qt::UserRole;

    // `runTable` must outlive the window; `today` starts both date pickers.
    Form11(std::vector<DataEntry>& runTable, const QDate& today, platform::Dialogs& dialogs, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load(const QDate& today);
    void SetupGrid();
    void MSFlexGrid1_MouseUp();
    void Combo1_Click();
    void Command1_Click(); // "Apply"
    void Command2_Click(); // "Finish >>"
    void enableEditing(bool enabled);
    void enableDates(bool enabled);

    PeriodTable m_table;
    platform::Dialogs& m_dialogs;
    int intCurRow = 0; // the grid row of the cell last clicked; row 0 is the header
    int intCurCol = 0;

    QLabel* Label4 = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label5 = nullptr;
};

} // namespace reporter
