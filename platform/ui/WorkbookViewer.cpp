#include "platform/ui/WorkbookViewer.h"

#include "platform/ui/SheetTableModel.h"
#include "platform/workbook/Workbook.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace platform {

WorkbookViewer::WorkbookViewer(const QString& file, QWidget* parent) : QWidget(parent, Qt::Window)
{
    const std::shared_ptr<Workbook> workbook = Workbook::open(std::filesystem::path(file.toStdString()));
    // Every sheet is read now, so that a broken one fails here, where the caller shows a message.
    std::vector<const Sheet*> sheets;
    for (const std::string& name : workbook->sheetNames())
        sheets.push_back(workbook->findSheet(name));

    setWindowTitle(QFileInfo(file).fileName());
    m_sheets = new QTabWidget(this);
    m_sheets->setObjectName("Sheets");
    m_sheets->setTabPosition(QTabWidget::South);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        auto* view = new QTableView(m_sheets);
        view->setModel(new SheetTableModel(workbook, sheets[i], view));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_sheets->addTab(view, QString::fromStdString(workbook->sheetNames()[i]));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheets);
    resize(900, 600);
}

} // namespace platform
