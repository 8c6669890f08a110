#include "reporter/app/Form11.h"

#include "platform/ui/ChoiceChange.h"
#include "platform/ui/WholeTexts.h"
#include "platform/ui/WindowKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace reporter {

namespace {

// The grid's column widths, 1200, 600, 600, 1500 and 1200 twips at 15 twips per pixel.
constexpr std::array<int, 9> columnWidths{80, 40, 40, 100, 80, 80, 80, 80, 80};
// Empty rows below the last listed entry.
constexpr int emptyRows = 9;

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("yyyy/MM/dd");
    return picker;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(name);
    return made;
}

} // namespace

const QString Form11::caption = QStringLiteral("Tabularix - Manual reporting");

Form11::Form11(std::vector<DataEntry>& runTable, const QDate& today, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_table(runTable), m_dialogs(dialogs)
{
    setObjectName("Form11");
    setWindowTitle(caption);
    Label4 = label(this, "Label4", "Edit data coverage period");
    MSFlexGrid1 = new QTableWidget(this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Label1 = label(this, "Label1", "changes to");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems(periodChoices);
    Combo1->setMinimumContentsLength(12);
    Label2 = label(this, "Label2", "from");
    DTPicker1 = datePicker(this, "DTPicker1");
    Label3 = label(this, "Label3", "to");
    DTPicker2 = datePicker(this, "DTPicker2");
    Command1 = new QPushButton("Apply", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Finish >>", this);
    Command2->setObjectName("Command2");
    Label5 = label(this, "Label5",
                   "After you change coverage period from the list above, push Finish button to make report.");
    Label5->setWordWrap(true);

    auto* editing = new QHBoxLayout;
    for (QWidget* control :
         std::initializer_list<QWidget*>{Text1, Label1, Combo1, Label2, DTPicker1, Label3, DTPicker2})
        editing->addWidget(control);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label5, 1);
    bottom->addWidget(Command1);
    bottom->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label4);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(editing);
    layout->addLayout(bottom);
    resize(820, 420);

    MSFlexGrid1->viewport()->installEventFilter(this);
    // The highlighted cell is the one Apply changes, whether a click or the arrow keys moved it there.
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, &Form11::MSFlexGrid1_MouseUp);
    // The keys typed in the period box go to the box itself, which hands them to its line edit past
    // any filter on that: the box is what is watched.
    for (QWidget* box : std::initializer_list<QWidget*>{Combo1, DTPicker1, DTPicker2})
        box->installEventFilter(this);
    platform::onChoice(Combo1, this, &Form11::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form11::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form11::Command2_Click);
    platform::giveWindowKeys(this, Command2);
    Form_Load(today);
    platform::putKeysIn(MSFlexGrid1);
    platform::fitTitle(this);
}

void Form11::Form_Load(const QDate& today)
{
    SetupGrid();
    DTPicker1->setDate(today);
    DTPicker2->setDate(today);
    Combo1->setCurrentIndex(0); // "NA"
    enableEditing(false);
    enableDates(false);

    const std::vector<PeriodRow>& rows = m_table.rows();
    MSFlexGrid1->setRowCount(static_cast<int>(rows.size()) + emptyRows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int column = 0; column < MSFlexGrid1->columnCount(); ++column) {
            const auto at = static_cast<std::size_t>(column);
            auto* item = new QTableWidgetItem(rows[r].texts[at]);
            if (rows[r].editable[at]) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setData(editableRole, true);
            }
            MSFlexGrid1->setItem(static_cast<int>(r), column, item);
        }
    }
    platform::widenColumnsToContents(MSFlexGrid1);
}

void Form11::SetupGrid()
{
    MSFlexGrid1->setColumnCount(static_cast<int>(periodGridHeaders.size()));
    MSFlexGrid1->setHorizontalHeaderLabels(periodGridHeaders);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int column = 0; column < static_cast<int>(columnWidths.size()); ++column)
        MSFlexGrid1->setColumnWidth(column, columnWidths[static_cast<std::size_t>(column)]);
    MSFlexGrid1->setRowCount(emptyRows);
}

bool Form11::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button: the press has made the cell under it the current one.
    if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::MouseButtonRelease)
        MSFlexGrid1_MouseUp();
    // Enter in the period or date boxes applies what they hold, as Apply does. Left to the window, it
    // would press Finish and run the report with the period shown before, the typed one dropped.
    const bool inABox = watched == Combo1 || watched == DTPicker1 || watched == DTPicker2;
    if (inABox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Command1->isEnabled())
                Command1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form11::MSFlexGrid1_MouseUp()
{
    const int row = MSFlexGrid1->currentRow();
    const int column = MSFlexGrid1->currentColumn();
    if (row < 0 || column < 0)
        return;
    const QTableWidgetItem* item = MSFlexGrid1->item(row, column);
    Text1->setText(item != nullptr ? item->text() : QString());
    intCurRow = row + 1; // the header is row 0
    intCurCol = column;
    enableEditing(m_table.editable(intCurRow, intCurCol));
}

void Form11::Combo1_Click()
{
    if (Combo1->currentText() == QLatin1String("specific date"))
        enableDates(true);
}

void Form11::Command1_Click()
{
    const QString text = Combo1->currentText();
    const std::optional<QString> period = periodToApply(text, DTPicker1->date(), DTPicker2->date());
    if (!period) {
        // A typing error would drop the period silently and select every value.
        m_dialogs.message(notAPeriodMessage(text), platform::Icon::Exclamation, platform::Buttons::Ok);
        platform::putKeysIn(Combo1);
        return;
    }
    if (m_table.apply(intCurRow, intCurCol, *period)) {
        if (QTableWidgetItem* item = MSFlexGrid1->item(intCurRow - 1, intCurCol))
            item->setText(*period);
        platform::widenColumnsToContents(MSFlexGrid1);
    }
    enableEditing(false);
    enableDates(false);
}

void Form11::Command2_Click()
{
    accept();
}

void Form11::enableEditing(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{Text1, Label1, Combo1, Command1})
        control->setEnabled(enabled);
}

void Form11::enableDates(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{Label2, DTPicker1, Label3, DTPicker2})
        control->setEnabled(enabled);
}

} // namespace reporter
