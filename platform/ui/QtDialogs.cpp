#include "platform/ui/QtDialogs.h"

#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// A dialog without a title of its own carries the program's name, which main() sets.
QString titleOrProgramName(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// A box closed without a button (window manager, Escape) counts as its cancelling button.
Answer toAnswer(int result, Buttons buttons)
{
    switch (result) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return cancellingAnswer(buttons);
    }
}

// The widest that QMessageBox makes itself on a screen of free width `available`: all of a screen up
// to 1024 pixels wide, else all but 480 pixels, at most 1000.
int widestMessageBox(int available)
{
    constexpr int smallScreen = 1024;
    constexpr int keptFree = 480;
    constexpr int widest = 1000;
    return available <= smallScreen ? available : std::min(available - keptFree, widest);
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

void QtDialogs::standOverActiveWindow(QWidget* box) const
{
    QWidget* active = QApplication::activeWindow();
    if (m_parent || active == nullptr)
        return;
    // Only the window system's tie, not Qt's ownership: a window that goes while the box is open
    // must not take the box with it.
    box->winId();
    if (QWindow* handle = active->windowHandle())
        box->windowHandle()->setTransientParent(handle);
}

void keepPathsWhole(QMessageBox& box)
{
    // The label's name within Qt's message box, the same since Qt 4.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        return;
    // The label's room: the widest box that Qt lets be on the screen, its frame within the free area,
    // less the icon and the margins beside the label. A box that asks for more is cut to Qt's width
    // and breaks its text anywhere.
    const QRect available = box.screen()->availableGeometry();
    const QMargins frame = frameMargins(&box);
    const int aside = box.layout()->totalMinimumSize().width() - label->minimumSizeHint().width();
    const int room =
        std::min(widestMessageBox(available.width()), available.width() - frame.left() - frame.right()) - aside;

    static const QRegularExpression namesPath(QStringLiteral("(^|\\s)/\\S*/"));
    const QFontMetrics metrics(label->font());
    const auto widthOf = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text) + metrics.averageCharWidth();
    };
    QStringList lines = box.text().split(QLatin1Char('\n'));
    bool broken = false;
    int wanted = 0;
    for (QString& line : lines) {
        const QRegularExpressionMatch path = namesPath.match(line);
        if (!path.hasMatch())
            continue;
        // A line too long for the room breaks before its path, not after one of the path's "/".
        const qsizetype start = path.capturedStart() + path.capturedLength(1);
        if (start > 0 && widthOf(line) > room) {
            line = line.left(start - 1) + QLatin1Char('\n') + line.mid(start);
            broken = true;
        }
        for (const QString& part : line.split(QLatin1Char('\n')))
            wanted = std::max(wanted, widthOf(part));
    }
    if (broken)
        box.setText(lines.join(QLatin1Char('\n')));
    if (wanted > 0)
        label->setMinimumWidth(std::min(wanted, room));
}

Answer QtDialogs::message(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    QMessageBox box(toQt(icon), titleOrProgramName(title), text, toQt(buttons), m_parent);
    standOverActiveWindow(&box);
    keepPathsWhole(box);
    if (buttons == Buttons::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    return toAnswer(box.exec(), buttons);
}

QString QtDialogs::chooseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(m_parent, title, {}, QFileDialog::ShowDirsOnly);
}

QString QtDialogs::chooseFile(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, title, {}, filter);
}

QString QtDialogs::prompt(const QString& text, const QString& title, const QString& initial, bool* ok)
{
    return QInputDialog::getText(m_parent, titleOrProgramName(title), text, QLineEdit::Normal, initial, ok);
}

} // namespace platform
