// What every window does alike: Enter does its main action and Escape closes it, wherever the focus
// is; the title, prompts and grid cells are shown whole; a window modal to another takes the keys
// back from it; Help shows at once that it is busy.
#include "platform/os/DesktopOpener.h"
#include "platform/ui/HelpPage.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/WholeTexts.h"
#include "platform/ui/WindowKeys.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window of the programs' kind: a box to type in, a list, a second button, and the main one.
template <typename Window> struct KeyedWindow {
    KeyedWindow()
    {
        window = new Window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        box = new QLineEdit(window);
        list = new QComboBox(window);
        list->setEditable(true);
        list->addItems({"Everyday", "Every week", "Every month"});
        other = new QPushButton("Delete", window);
        main = new QPushButton("OK", window);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(box);
        layout->addWidget(list);
        layout->addWidget(other);
        layout->addWidget(main);
        QObject::connect(main, &QPushButton::clicked, [this] { ++mainPressed; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherPressed; });
        platform::giveWindowKeys(window, main);
        window->show();
        window->activateWindow();
        runEvents();
    }
    ~KeyedWindow()
    {
        if (window)
            window->close();
        runEvents();
    }

    QPointer<Window> window;
    QLineEdit* box;
    QComboBox* list;
    QPushButton* other;
    QPushButton* main;
    int mainPressed = 0;
    int otherPressed = 0;
};

template <typename Window> void expectEnterPressesTheMainButtonAndEscapeCloses()
{
    KeyedWindow<Window> keyed;
    EXPECT_TRUE(keyed.main->isDefault());
    EXPECT_FALSE(keyed.other->autoDefault()) << "a focused button does not take Enter";

    for (QWidget* focus : std::initializer_list<QWidget*>{keyed.box, keyed.other}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
    }
    runEvents();
    EXPECT_EQ(keyed.mainPressed, 4);
    EXPECT_EQ(keyed.otherPressed, 0);

    keyed.main->setEnabled(false);
    QTest::keyClick(keyed.box, Qt::Key_Return);
    runEvents();
    EXPECT_EQ(keyed.mainPressed, 4) << "a disabled main button is not pressed";

    QTest::keyClick(keyed.box, Qt::Key_Escape);
    runEvents();
    EXPECT_FALSE(keyed.window) << "Escape closes";
}

TEST(WindowKeys, EnterPressesTheMainButtonAndEscapeClosesADialog)
{
    expectEnterPressesTheMainButtonAndEscapeCloses<QDialog>();
}

TEST(WindowKeys, EnterPressesTheMainButtonAndEscapeClosesAPlainWindow)
{
    expectEnterPressesTheMainButtonAndEscapeCloses<QWidget>();
}

// Return and Enter in an open list choose its item and Escape closes it; the window's own keys stand
// aside until the list has closed, and work again after.
template <typename Window> void expectAKeyInAnOpenListActsOnTheListAlone()
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString shown; // the list's text afterwards
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "Every week"},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, "Every week"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "Everyday"},
    };
    for (const bool byMouse : {false, true}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.name) +
                         (byMouse ? " in a list opened by its arrow" : " in a list opened by keys"));
            KeyedWindow<Window> keyed;
            keyed.list->setFocus();
            runEvents();
            if (byMouse)
                openList(keyed.list);
            else
                pressKey(Qt::Key_Down, Qt::AltModifier);
            ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the list is open";
            pressKey(Qt::Key_Down);
            pressKey(k.key, k.modifiers);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the key closed the list";
            ASSERT_TRUE(keyed.window) << "the window stays";
            EXPECT_TRUE(keyed.window->isVisible()) << "the window stays";
            EXPECT_EQ(keyed.mainPressed, 0);
            EXPECT_EQ(keyed.list->currentText(), k.shown);

            pressKey(Qt::Key_Return);
            EXPECT_EQ(keyed.mainPressed, 1) << "with the list closed, Enter is the window's again";
        }
    }
}

TEST(WindowKeys, AKeyInAnOpenListOfADialogActsOnTheListAlone)
{
    expectAKeyInAnOpenListActsOnTheListAlone<QDialog>();
}

TEST(WindowKeys, AKeyInAnOpenListOfAPlainWindowActsOnTheListAlone)
{
    expectAKeyInAnOpenListActsOnTheListAlone<QWidget>();
}

TEST(WindowKeys, TheTitleIsShownWhole)
{
    QDialog window;
    window.setWindowTitle("Tabularix - Schedule auto reporting, with a title longer than its controls");
    (new QVBoxLayout(&window))->addWidget(new QPushButton("OK", &window));
    platform::fitTitle(&window);
    EXPECT_GE(window.width(), platform::titleWidth(&window));
    EXPECT_GE(window.height(), window.minimumSizeHint().height());

    QDialog wide;
    wide.setWindowTitle("Short");
    wide.resize(700, 300);
    platform::fitTitle(&wide);
    EXPECT_EQ(wide.size(), QSize(700, 300)) << "a window wide enough keeps its size";
}

TEST(PassActivation, AnOwnerThatBecomesActiveGivesTheKeysToItsModalWindow)
{
    QWidget owner(nullptr, Qt::Window);
    owner.show();
    QDialog modal(&owner);
    modal.setWindowModality(Qt::WindowModal);
    modal.show();
    platform::passActivation(&owner, &modal);
    // A chooser closing gives the focus back to the owner.
    owner.activateWindow();
    runEvents();
    EXPECT_EQ(QApplication::activeWindow(), &modal);

    modal.hide();
    owner.activateWindow();
    runEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner) << "without the modal window the owner keeps the keys";
}

TEST(WholeTexts, GridColumnsWidenToTheirTextsAndNeverNarrow)
{
    QTableWidget grid(2, 3);
    grid.setHorizontalHeaderLabels({"Data period", "X", "Y"});
    for (int column = 0; column < 3; ++column)
        grid.setColumnWidth(column, 80);
    grid.setItem(0, 0, new QTableWidgetItem("specific date=2026/01/01-2026/01/31"));
    grid.setItem(1, 1, new QTableWidgetItem("NA"));
    grid.show();
    platform::widenColumnsToContents(&grid);
    const QFontMetrics metrics(grid.font());
    EXPECT_GT(grid.columnWidth(0), metrics.horizontalAdvance("specific date=2026/01/01-2026/01/31"));
    EXPECT_EQ(grid.columnWidth(1), 80) << "a column wide enough keeps its width";
    EXPECT_FALSE(grid.wordWrap());
}

TEST(WholeTexts, AComboBoxShowsItsPromptWhole)
{
    QComboBox box;
    box.setEditable(true);
    box.setEditText("Choose report file name");
    platform::fitText(&box, box.currentText());
    box.show();
    box.adjustSize();
    runEvents();
    EXPECT_GE(platform::editFieldWidth(&box), box.fontMetrics().horizontalAdvance(box.currentText()));
}

TEST(HelpPage, TheBusyCursorShowsAtOnceAndTheMessageAsSoonAsTheOpenerFails)
{
    QTemporaryDir folder;
    QFile page(folder.path() + "/Help.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // An opener that looks for a browser for a while and finds none.
    const QString opener = folder.path() + "/opener";
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 0.3\nexit 3\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ScriptedDialogsForTest dialogs;
    dialogs.answer(platform::Answer::Ok);
    QObject context;
    platform::openHelpPage(dialogs, platform::DesktopOpener(opener), &context, folder.path(), "Help.html");
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_TRUE(dialogs.shown().empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown().empty(); }, 3000));
    EXPECT_TRUE(dialogs.shown().at(0).text.contains("could not be opened"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back before the message";
}

} // namespace

namespace {

TEST(MessageBoxTexts, ALineThatNamesAPathStaysOneLineWhereTheScreenHasRoomElseBreaksBeforeThePath)
{
    const auto saved = [](const QString& report, const QString& folder) {
        return "Report : (2024-03-04_08-30-00)" + report + " is created and saved in " + folder;
    };
    const QString path = "/srv/Tabularix_Data/Reports/Sales.xlsx";
    const QString longPath = "/home/clerk/Documents/Tabularix_Data/Reports/Monthly_Sales.xlsx";
    const QString longLine = saved("Monthly_Sales.xlsx", longPath);
    // At the tests' font the long line needs more than a box on the wide screen gives its label, and
    // less than one on the small screen, which Qt lets be as wide as the screen.
    const int longWidth = QFontMetrics(QApplication::font()).horizontalAdvance(longLine);
    ASSERT_GT(longWidth, 820);
    ASSERT_LT(longWidth, 900);
    const struct {
        const char* name;
        QScreen* screen;
        QString text;
        QString path;
        bool oneLine;
    } cases[] = {
        {"a short path on the small screen", smallScreen(), saved("Sales.xlsx", path), path, true},
        {"a short path on the large screen", largeScreen(), saved("Sales.xlsx", path), path, true},
        {"a long path on the small screen", smallScreen(), longLine, longPath, true},
        {"a long path on the wide screen", wideScreen(), longLine, longPath, false},
        {"a long path on the large screen", largeScreen(), longLine, longPath, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::Information, "Tabularix_Reporter", c.text, QMessageBox::Ok);
        box.setScreen(c.screen);
        box.move(c.screen->availableGeometry().topLeft());
        platform::keepPathsWhole(box);
        box.show();
        runEvents();
        const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        const QStringList lines = label->text().split('\n');
        if (c.oneLine)
            EXPECT_EQ(lines, QStringList{c.text});
        else
            EXPECT_EQ(lines.value(1), c.path) << "the path starts a line of its own";
        const QFontMetrics metrics(label->font());
        for (const QString& line : lines)
            EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(line))
                << "\"" << line.toStdString() << "\" is broken";
        EXPECT_LE(label->geometry().right(), box.contentsRect().right()) << "the label is cut at the box's edge";
        EXPECT_TRUE(frameWithinScreen(&box));
        box.close();
    }
}

} // namespace
