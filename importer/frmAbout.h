#pragma once
// The about box of the import program, shown without blocking the main window.
#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace encoder {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

private:
    void cmdOK_Click();

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion; // left empty
    QLabel* lblDescription;
    std::array<QFrame*, 2> Line1;
    QPushButton* cmdOK;
};

} // namespace encoder
