#pragma once
// The compaction's progress window: which phase runs, how far it is, and the phase's work list.
// It has no handlers; the compaction drives it from the window's thread.
#include "reporter/automation/Compaction.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QWidget>

namespace reporter {

class Form2 : public QWidget, public CompactionProgress {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);

    void phase(const QString& label, const QStringList& files) override;
    void at(int index) override;

private:
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* File1 = nullptr;
};

} // namespace reporter
