#include "reporter/automation/Notices.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

namespace reporter {

namespace {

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

void NonBlockingNotices::notify(const QString& text, platform::Icon icon)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::fflush(stderr);
    auto* box = new QMessageBox(boxIcon(icon), QCoreApplication::applicationName(), text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace reporter
