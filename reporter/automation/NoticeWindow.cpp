#include "reporter/automation/NoticeWindow.h"

#include "reporter/automation/Notices.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace reporter {

namespace {

QIcon iconOf(platform::Icon icon, const QStyle& style)
{
    switch (icon) {
    case platform::Icon::Information:
        return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case platform::Icon::Exclamation:
        return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case platform::Icon::Question:
        return style.standardIcon(QStyle::SP_MessageBoxQuestion);
    case platform::Icon::Critical:
        return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case platform::Icon::None:
        break;
    }
    return {};
}

} // namespace

NoticeWindow::NoticeWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("UnattendedMessages");
    setWindowTitle("Tabularix_Reporter");

    m_list = new QTreeWidget(this);
    m_list->setObjectName("MessageList");
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Message")});
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName("CloseButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(640, 320);
}

QString NoticeWindow::shownText(const QString& text)
{
    if (text.size() <= shownCharacters)
        return escapedControls(text, true);
    return escapedControls(text.left(shownCharacters), true) +
           QStringLiteral("… (the whole message is %1 characters long)").arg(text.size());
}

void NoticeWindow::add(const QDateTime& at, const QString& text, platform::Icon icon)
{
    auto* item = new QTreeWidgetItem({at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), shownText(text)});
    item->setIcon(1, iconOf(icon, *style()));
    m_list->insertTopLevelItem(0, item);
    while (m_list->topLevelItemCount() > kept) {
        const std::unique_ptr<QTreeWidgetItem> oldest(m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1));
    }
    m_list->scrollToTop();

    if (isMinimized())
        showNormal();
    else
        show();
    raise();
}

} // namespace reporter
