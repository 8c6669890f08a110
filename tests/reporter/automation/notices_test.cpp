// The messages of unattended work: one window that lists them, capped and newest first, brought
// forward and never modal; standard error gets each text once, whole and escaped.
#include "reporter/automation/NoticeWindow.h"
#include "reporter/automation/UnattendedDialogs.h"

#include "tests/support/QtApplicationForTest.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace reporter;
using platform::Icon;

namespace {

QList<QWidget*> noticeWindows()
{
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "UnattendedMessages")
            found.push_back(window);
    }
    return found;
}

// The program's own lines of what standard error received (the offscreen platform adds its own).
std::vector<std::string> programLines(const std::string& standardError)
{
    std::vector<std::string> lines;
    std::istringstream in(standardError);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Tabularix_Reporter: "))
            lines.push_back(line);
    }
    return lines;
}

QTreeWidget* listOf(const UnattendedDialogs& notices)
{
    return notices.window() ? notices.window()->findChild<QTreeWidget*>("MessageList") : nullptr;
}

class NoticesTest : public ::testing::Test {
protected:
    QWidget m_owner; // the main window, hidden behind the notification-area icon
    platform::FixedClock m_clock{QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0))};
    UnattendedDialogs m_notices{m_owner, m_clock};
};

TEST_F(NoticesTest, TwoThousandMessagesLeaveOneWindowWithTheLastFewHundredNewestFirst)
{
    ::testing::internal::CaptureStderr();
    for (int i = 1; i <= 2000; ++i) {
        m_clock.advanceSeconds(1);
        m_notices.message(QStringLiteral("The scheduled report \"A.xlsx\" was not made: failure %1").arg(i),
                          Icon::Exclamation, platform::Buttons::Ok);
    }
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    runEvents();

    const std::vector<std::string> lines = programLines(standardError);
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), "Tabularix_Reporter: The scheduled report \"A.xlsx\" was not made: failure 2000");
    ASSERT_EQ(noticeWindows().size(), 1);
    QWidget* window = noticeWindows().front();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
    EXPECT_TRUE(m_owner.findChildren<QMessageBox*>().isEmpty());

    QTreeWidget* list = listOf(m_notices);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), NoticeWindow::kept);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "2024/03/05 14:33:20");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "The scheduled report \"A.xlsx\" was not made: failure 2000");
    const QTreeWidgetItem* oldest = list->topLevelItem(NoticeWindow::kept - 1);
    EXPECT_EQ(
        oldest->text(1),
        QStringLiteral("The scheduled report \"A.xlsx\" was not made: failure %1").arg(2000 - NoticeWindow::kept + 1));
}

TEST_F(NoticesTest, AHugeMessageIsCutForDisplayAndGoesWholeAndEscapedToStandardErrorOnce)
{
    const QString name = QString("Sheet") + QChar(0) + "\x1b[2J" + QString(1 << 20, QChar('x'));
    const QString text = "Data entry 1 (worksheet \"" + name + "\") of A.xlsx was not filled.";

    ::testing::internal::CaptureStderr();
    m_notices.message(text, Icon::Exclamation, platform::Buttons::Ok);
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    const std::string escapedName = "Sheet\\0\\x1b[2J" + std::string(1 << 20, 'x');
    const std::vector<std::string> lines = programLines(standardError);
    ASSERT_EQ(lines.size(), 1u);
    // Not EXPECT_EQ: a failure would print a megabyte.
    EXPECT_TRUE(lines[0] ==
                "Tabularix_Reporter: Data entry 1 (worksheet \"" + escapedName + "\") of A.xlsx was not filled.")
        << lines[0].substr(0, 80) << "..." << lines[0].substr(lines[0].size() - 80);

    const QString shown = listOf(m_notices)->topLevelItem(0)->text(1);
    EXPECT_LE(shown.size(), NoticeWindow::shownCharacters + 100);
    EXPECT_TRUE(shown.startsWith("Data entry 1 (worksheet \"Sheet\\0\\x1b[2Jxxx")) << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(the whole message is %1 characters long)").arg(text.size())))
        << shown.right(80).toStdString();
    const QString beneath = m_notices.window()->findChild<QPlainTextEdit*>("MessageText")->toPlainText();
    EXPECT_LE(beneath.size(), NoticeWindow::wholeCharacters + 100) << "a runaway text is cut beneath the list too";
    EXPECT_TRUE(beneath.endsWith(QStringLiteral("(the whole message is %1 characters long)").arg(text.size())));
}

TEST_F(NoticesTest, AClosedWindowComesBackWithTheListWhenTheNextMessageArrives)
{
    m_notices.message("The scheduled backup did not run.", Icon::Exclamation, platform::Buttons::Ok);
    NoticeWindow* window = m_notices.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tabularix_Reporter");
    click(window, "CloseButton");
    runEvents();
    EXPECT_FALSE(window->isVisible());

    m_clock.advanceSeconds(60);
    m_notices.message("Mail delivery error The server said no.", Icon::None, platform::Buttons::Ok);
    EXPECT_EQ(m_notices.window(), window) << "the same window";
    EXPECT_TRUE(window->isVisible());
    QTreeWidget* list = listOf(m_notices);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "2024/03/05 14:01:00");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Mail delivery error The server said no.");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "2024/03/05 14:00:00");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "The scheduled backup did not run.");
}

} // namespace

namespace {

TEST_F(NoticesTest, TheChosenMessageIsShownWholeBeneathTheListCopiedWholeAndEscapeClosesTheWindow)
{
    // A mail failure whose cause comes last, after a report name long enough that its row is cut.
    const QString report = "(2024-03-05_14-00-00)" + QString(200, QChar('S')) + ".xlsx";
    const QString failure = "Mail delivery error The report " + report +
                            " was not sent to boss@example.com: Couldn't connect to server\nFailed to connect.";
    m_notices.message(failure, Icon::Exclamation, platform::Buttons::Ok);
    m_clock.advanceSeconds(60);
    m_notices.message("The scheduled backup did not run.", Icon::Exclamation, platform::Buttons::Ok);
    runEvents();

    NoticeWindow* window = m_notices.window();
    ASSERT_NE(window, nullptr);
    auto* whole = window->findChild<QPlainTextEdit*>("MessageText");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->isVisible());
    EXPECT_EQ(whole->toPlainText(), "The scheduled backup did not run.") << "the newest is shown at once";

    window->activateWindow();
    runEvents();
    QTreeWidget* list = listOf(m_notices);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(whole->toPlainText(), failure);

    QApplication::clipboard()->clear();
    QTest::keySequence(list, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "2024/03/05 14:00:00\t" + failure);

    QTest::keyClick(whole, Qt::Key_Escape);
    runEvents();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
