#include "reporter/automation/NoticeWindow.h"

#include "platform/os/Diagnostic.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowPlacement.h"
#include "reporter/core/ProgramName.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace reporter {

namespace {

// The role of a row's whole message, as the box beneath the list shows it.
constexpr int wholeTextRole = Qt::UserRole;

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

NoticeWindow::NoticeWindow(QWidget* owner) : QWidget(owner, Qt::Window), m_owner(owner)
{
    setObjectName("UnattendedMessages");
    setWindowTitle(programName);

    auto* parts = new QSplitter(Qt::Vertical, this);
    m_list = new QTreeWidget(parts);
    m_list->setObjectName("MessageList");
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Message")});
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    m_whole = new QPlainTextEdit(parts);
    m_whole->setObjectName("MessageText");
    m_whole->setReadOnly(true);
    m_whole->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 2);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &NoticeWindow::showChosen);
    auto* copy = new QShortcut(QKeySequence::Copy, m_list);
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &NoticeWindow::copyChosen);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName("CloseButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parts);
    layout->addWidget(close, 0, Qt::AlignRight);
    platform::giveWindowKeys(this, close);
    resize(640, 420);
}

void NoticeWindow::showEvent(QShowEvent* event)
{
    // Opened where the user looks: over the main window, or within the screen when that is hidden.
    if (!m_placed) {
        m_placed = true;
        platform::placeOver(this, m_owner);
    }
    QWidget::showEvent(event);
}

void NoticeWindow::showChosen()
{
    const QTreeWidgetItem* chosen = m_list->currentItem();
    m_whole->setPlainText(chosen != nullptr ? chosen->data(1, wholeTextRole).toString() : QString());
}

void NoticeWindow::copyChosen() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected())
            rows << item->text(0) + QLatin1Char('\t') + item->data(1, wholeTextRole).toString();
    }
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(rows.join(QLatin1Char('\n')));
}

QString NoticeWindow::shownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return platform::escapedControls(text, true);
    return platform::escapedControls(text.left(limit), true) +
           QStringLiteral("… (the whole message is %1 characters long)").arg(text.size());
}

void NoticeWindow::add(const QDateTime& at, const QString& text, platform::Icon icon)
{
    auto* item = new QTreeWidgetItem({at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), shownText(text)});
    item->setIcon(1, iconOf(icon, *style()));
    item->setData(1, wholeTextRole, shownText(text, wholeCharacters));
    m_list->insertTopLevelItem(0, item);
    while (m_list->topLevelItemCount() > kept) {
        const std::unique_ptr<QTreeWidgetItem> oldest(m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1));
    }
    m_list->setCurrentItem(item);
    m_list->scrollToTop();

    if (isMinimized())
        showNormal();
    else
        show();
    raise();
}

} // namespace reporter
