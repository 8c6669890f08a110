#pragma once
// The backup's progress window: what the backup does and how far it is, per entry of the library
// while the databases are copied, then per mille of the archive's bytes. It has no handlers; the
// backup drives it from the window's thread.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace reporter {

class BackupProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupProgressWindow(QWidget* parent = nullptr);

    void preparing(int done, int total);
    void zipping(double fraction);

private:
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace reporter
