#include "reporter/automation/Notices.h"

#include <QMessageBox>

#include <cstdio>

namespace reporter {

namespace {

const QString programName = QStringLiteral("Tabularix_Reporter");

QMessageBox::Icon boxIcon(platform::Icon icon)
{
    switch (icon) {
    case platform::Icon::Information:
        return QMessageBox::Information;
    case platform::Icon::Exclamation:
        return QMessageBox::Warning;
    case platform::Icon::Question:
        return QMessageBox::Question;
    case platform::Icon::Critical:
        return QMessageBox::Critical;
    case platform::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox* showWithoutBlocking(const QString& text, platform::Icon icon, QWidget* window)
{
    QWidget* parent = window != nullptr && window->isVisible() ? window : nullptr;
    auto* box = new QMessageBox(boxIcon(icon), programName, text, QMessageBox::Ok, parent);
    box->setObjectName("UnattendedMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

void writeToStandardError(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName),
                 QString(text).replace(u'\n', QStringLiteral(" / ")).toLocal8Bit().constData());
    std::fflush(stderr);
}

void NonBlockingNotices::notify(const QString& text, platform::Icon icon)
{
    writeToStandardError(text);
    showWithoutBlocking(text, icon, m_window);
}

} // namespace reporter
