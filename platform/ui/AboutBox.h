#pragma once
// A program's about box: its icon, title, an empty version line, a line on where to get support, and
// OK; shown without blocking the main window. Each program's frmAbout gives it its own texts.
#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace platform {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QString& caption, const QString& title, const QString& description, QWidget* parent = nullptr);

protected:
    void cmdOK_Click();

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr; // left empty
    QLabel* lblDescription = nullptr;
    std::array<QFrame*, 2> Line1{};
    QPushButton* cmdOK = nullptr;
};

} // namespace platform
