// A list whose choice fills other boxes acts only when the user's choice changes its text: opening
// and closing the list, leaving the box, or choosing the item it shows changes nothing, also in the
// state where Qt reports a choice for a list only opened (an editable box whose text was put there
// in code). A list whose choice means "this one" takes the item shown chosen again as well.
#include "platform/ui/ChoiceChange.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/WindowActions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace {

const QStringList forms{"Costs.xlsx", "Sales.xlsx", "Stock.xlsx"};

// A window with a list of data forms that shows "Sales.xlsx" (or `held`, in an editable box) as a
// page shown again does (put there in code, with no current item), and a box to move the keys to.
struct ListWindow {
    explicit ListWindow(bool editable, const QString& held = "Sales.xlsx")
    {
        box = new QComboBox(&window);
        box->setEditable(editable);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(forms);
        box->setCurrentIndex(-1);
        if (editable)
            box->setEditText(held);
        else
            box->setCurrentIndex(1);
        other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        QObject::connect(box, &QComboBox::activated, [this] { ++activations; });
        platform::onChoiceChanged(box, &window, [this] { changes << box->currentText(); });
        platform::onChoice(box, &window, [this] { choices << box->currentText(); });
        window.show();
        window.activateWindow();
        runEvents();
        box->setFocus();
        runEvents();
    }

    void chooseInList(const QString& item) { ::chooseInList(box, item); }
    void clickInList(const QString& item) { ::clickInList(box, item); }

    void typeAndLeave(const QString& text)
    {
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        leave();
    }

    void leave()
    {
        other->setFocus();
        runEvents();
    }

    QDialog window;
    QComboBox* box;
    QLineEdit* other;
    int activations = 0;
    QStringList changes; // the box's text at each call of the handler of changes
    QStringList choices; // the box's text at each call of the handler of choices
};

struct Case {
    const char* name;
    bool editable;
    std::function<void(ListWindow&)> act;
    QStringList changes;
    QStringList choices;
    QString shown;
};

// Runs each case in a fresh window whose box holds `held` and checks what the handlers saw.
void expectCases(std::span<const Case> cases, const QString& held)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow window(c.editable, held);
        c.act(window);
        EXPECT_EQ(window.changes, c.changes);
        EXPECT_EQ(window.choices, c.choices);
        EXPECT_EQ(window.box->currentText(), c.shown);
    }
}

TEST(ChoiceChange, AChangeRunsBothHandlersAndTheItemShownChosenAgainOnlyTheHandlerOfChoices)
{
    const Case cases[] = {
        {"the list opened with the arrow and closed with Escape",
         true,
         [](ListWindow& w) { openAndCloseList(w.box); },
         {},
         {},
         "Sales.xlsx"},
        {"the list opened and closed in code",
         true,
         [](ListWindow& w) {
             w.box->showPopup();
             runEvents();
             w.box->hidePopup();
             runEvents();
         },
         {},
         {},
         "Sales.xlsx"},
        {"the item shown chosen again from the list",
         true,
         [](ListWindow& w) { w.chooseInList("Sales.xlsx"); },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"the item shown clicked in the list",
         true,
         [](ListWindow& w) { w.clickInList("Sales.xlsx"); },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"another item clicked in the list",
         true,
         [](ListWindow& w) { w.clickInList("Costs.xlsx"); },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"},
        {"another item chosen from the list",
         true,
         [](ListWindow& w) { w.chooseInList("Stock.xlsx"); },
         {"Stock.xlsx"},
         {"Stock.xlsx"},
         "Stock.xlsx"},
        {"another item and then the first chosen back",
         true,
         [](ListWindow& w) {
             w.chooseInList("Stock.xlsx");
             w.chooseInList("Sales.xlsx");
         },
         {"Stock.xlsx", "Sales.xlsx"},
         {"Stock.xlsx", "Sales.xlsx"},
         "Sales.xlsx"},
        {"another item chosen, then the list opened and closed",
         true,
         [](ListWindow& w) {
             w.chooseInList("Costs.xlsx");
             openAndCloseList(w.box);
             w.leave();
         },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"},
        {"the box left with the text it shows", true, [](ListWindow& w) { w.leave(); }, {}, {}, "Sales.xlsx"},
        {"the name of another item typed and the box left",
         true,
         [](ListWindow& w) { w.typeAndLeave("Stock.xlsx"); },
         {"Stock.xlsx"},
         {"Stock.xlsx"},
         "Stock.xlsx"},
        {"the name of another item typed in part, completed, and the box left",
         true,
         [](ListWindow& w) { w.typeAndLeave("Co"); },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"},
        {"the name of the item shown typed again and the box left",
         true,
         [](ListWindow& w) { w.typeAndLeave("Sales.xlsx"); },
         {},
         {},
         "Sales.xlsx"},
        {"a name that is no item typed and the box left",
         true,
         [](ListWindow& w) { w.typeAndLeave("Other"); },
         {},
         {},
         "Other"},
        {"a typed name that is no item, then the item it held chosen from the list",
         true,
         [](ListWindow& w) {
             w.typeAndLeave("Other");
             w.chooseInList("Sales.xlsx");
         },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"the down key",
         true,
         [](ListWindow& w) {
             QTest::keyClick(w.box, Qt::Key_Down);
             runEvents();
         },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"}, // with no current item, Qt's Down goes to the first
        {"a text put there in code while the box has the keys, then the box left",
         true,
         [](ListWindow& w) {
             w.box->setCurrentIndex(-1);
             w.box->setEditText("Costs.xlsx");
             w.leave();
         },
         {},
         {},
         "Costs.xlsx"},
        {"a list without typing: the item shown chosen again",
         false,
         [](ListWindow& w) { w.chooseInList("Sales.xlsx"); },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"a list without typing: another item chosen",
         false,
         [](ListWindow& w) { w.chooseInList("Costs.xlsx"); },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"},
    };
    expectCases(cases, "Sales.xlsx");
}

// A box that holds a name in another case than its list spells it: Qt takes the list's item for the
// text whenever the box loses the keys, and would write the list's spelling over it.
TEST(ChoiceChange, TheListsOwnSpellingOfTheNameHeldIsNoChangeAndIsNotWrittenOverIt)
{
    const Case cases[] = {
        {"the list opened with the arrow and closed with Escape",
         true,
         [](ListWindow& w) { openAndCloseList(w.box); },
         {},
         {},
         "sales.xlsx"},
        {"the list opened and closed twice, the box left between",
         true,
         [](ListWindow& w) {
             openAndCloseList(w.box);
             w.leave();
             w.box->setFocus();
             openAndCloseList(w.box);
         },
         {},
         {},
         "sales.xlsx"},
        {"the box left", true, [](ListWindow& w) { w.leave(); }, {}, {}, "sales.xlsx"},
        {"Return pressed in the box",
         true,
         [](ListWindow&) {
             pressKey(Qt::Key_Return);
             runEvents();
         },
         {},
         {},
         "sales.xlsx"},
        {"the name typed in a third case and the box left: typed, it is spelt as the list spells it",
         true,
         [](ListWindow& w) { w.typeAndLeave("SALES.XLSX"); },
         {},
         {},
         "Sales.xlsx"},
        {"the list's item chosen with the keys",
         true,
         [](ListWindow& w) { w.chooseInList("Sales.xlsx"); },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"the list's item clicked",
         true,
         [](ListWindow& w) { w.clickInList("Sales.xlsx"); },
         {},
         {"Sales.xlsx"},
         "Sales.xlsx"},
        {"the list opened and closed, then another item chosen",
         true,
         [](ListWindow& w) {
             openAndCloseList(w.box);
             w.chooseInList("Stock.xlsx");
         },
         {"Stock.xlsx"},
         {"Stock.xlsx"},
         "Stock.xlsx"},
        {"another item's name typed in another case and the box left",
         true,
         [](ListWindow& w) { w.typeAndLeave("costs.xlsx"); },
         {"Costs.xlsx"},
         {"Costs.xlsx"},
         "Costs.xlsx"},
    };
    expectCases(cases, "sales.xlsx");
}

TEST(ChoiceChange, QtReportsAnActivationForAListOnlyOpened)
{
    // The trap that the watch is for: without it a handler of `activated` would run here.
    ListWindow window(true);
    openAndCloseList(window.box);
    EXPECT_GE(window.activations, 1);
    EXPECT_TRUE(window.changes.isEmpty());
    EXPECT_TRUE(window.choices.isEmpty());
}

} // namespace
