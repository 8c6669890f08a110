#include "platform/ui/WorkbookViewer.h"

#include "platform/ui/SheetTableModel.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/workbook/Workbook.h"

#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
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

WorkbookViewer* openWorkbookViewer(const QString& file, Dialogs& dialogs)
{
    try {
        // Without a parent: a window of the wizard's family would be blocked by the wizard.
        auto* viewer = new WorkbookViewer(file);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        return viewer;
    } catch (const std::exception& error) {
        dialogs.message(
            QStringLiteral("The workbook %1 cannot be shown: %2").arg(file, QString::fromStdString(error.what())),
            Icon::Exclamation, Buttons::Ok);
        return nullptr;
    }
}

void showBeside(QWidget* viewer, QWidget* window)
{
    // The viewer is not framed yet: it gets the frame of the window beside it. A frame that comes
    // out larger is still moved inside once it is known.
    // A window not shown yet opens on the screen of the window that owns it.
    if (!window->isVisible() && window->parentWidget() != nullptr)
        window->setScreen(window->parentWidget()->window()->screen());
    if (!viewer->isVisible())
        viewer->setScreen(window->screen());
    const QMargins viewerMargins = frameMargins(viewer, window);
    const QMargins windowMargins = frameMargins(window);
    const SideBySide place =
        placeSideBySide(viewer->size().grownBy(viewerMargins), window->size().grownBy(windowMargins),
                        window->screen()->availableGeometry());
    viewer->resize(place.viewer.size().shrunkBy(viewerMargins));
    viewer->move(place.viewer.topLeft());
    window->resize(place.window.size().shrunkBy(windowMargins));
    window->move(place.window.topLeft());
    window->show();
    viewer->show();
    keepFrameWithinScreen(viewer);
    keepFrameWithinScreen(window);
    window->raise();
    window->activateWindow();
}

void showWizardBeside(QWidget* viewer, QDialog* wizard, QDialog* owner)
{
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->setWindowModality(Qt::WindowModal);
    // done(), not close(): a hidden dialog that is closed would not finish.
    QObject::connect(wizard, &QDialog::finished, owner, [owner] { owner->done(QDialog::Rejected); });
    // The owner has done its part: left on the screen, the parent of a modal window, which the
    // window manager keeps in front, it would cover the viewer's title bar and column letters.
    owner->hide();
    if (viewer != nullptr)
        showBeside(viewer, wizard);
    else
        wizard->show();
    passActivation(owner, wizard);
}

} // namespace platform
