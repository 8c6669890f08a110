/*
 * Shows a backup's two phases on one label and one bar; each call sets text, range and value anew,
 * so neither relies on the other.
 */
#include "reporter/automation/BackupProgressWindow.h"

#include "platform/ui/WindowKeys.h"

#include <QVBoxLayout>

#include <algorithm>

namespace reporter {

namespace {

constexpr int perMille = 1000;

} // namespace

// Qt::Window keeps this a separate window even when it has a parent.
BackupProgressWindow::BackupProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), Label1(new QLabel(QStringLiteral("Preparing the data library"), this)),
      ProgressBar1(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Tabularix - Backup data"));
    Label1->setObjectName("Label1");
    ProgressBar1->setObjectName("ProgressBar1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    // The label changes while the window is shown: a minimum keeps room for the whole title.
    setMinimumWidth(platform::titleWidth(this));
}

void BackupProgressWindow::preparing(int done, int total)
{
    Label1->setText(QStringLiteral("Preparing the data library"));
    // A range of 0 to 0 would show Qt's busy indicator, so a total of 0 becomes 0 to 1.
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(std::min(done, std::max(total, 1)));
}

void BackupProgressWindow::zipping(double fraction)
{
    Label1->setText(QStringLiteral("Compressing the data library"));
    ProgressBar1->setRange(0, perMille);
    // QProgressBar ignores values outside its range, hence the clamp; the cast truncates, so
    // 0.9996 gives 999.
    ProgressBar1->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * perMille));
}

} // namespace reporter
