/*
 * Shows how far a compaction has come: phase sets the work list and a bar of matching length, and
 * at moves both to one entry, so phase must come before the at calls that count through its list.
 */
#include "reporter/automation/Form2.h"

#include "platform/ui/WindowKeys.h"

#include <QVBoxLayout>

namespace reporter {

Form2::Form2(QWidget* parent)
    : QWidget(parent, Qt::Window), Label1(new QLabel(QStringLiteral("Compacting"), this)),
      Label2(new QLabel(QStringLiteral("Progress"), this)), ProgressBar1(new QProgressBar(this)),
      File1(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Tabularix - Compact database"));
    Label1->setObjectName("Label1");
    Label2->setObjectName("Label2");
    ProgressBar1->setObjectName("ProgressBar1");
    File1->setObjectName("File1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar1);
    layout->addWidget(File1);
    resize(360, 240);
    platform::fitTitle(this);
}

void Form2::phase(const QString& label, const QStringList& files)
{
    Label1->setText(label);
    File1->clear();
    File1->addItems(files);
    // An empty list gives the range 0 to 0, which Qt shows as a busy bar.
    ProgressBar1->setRange(0, static_cast<int>(files.size()));
    ProgressBar1->setValue(0);
}

// With 4 files, at(0) leaves the bar empty and at(3) puts it at 3 of 4.
void Form2::at(int index)
{
    ProgressBar1->setValue(index);
    File1->setCurrentRow(index);
}

} // namespace reporter
