/*
 * Builds a small dialog in its constructor from the three texts passed in, and closes it on OK.
 * The widgets are created first, with object names by which they can be found, and then stacked
 * from heading to button. Each has the dialog as its Qt parent, which deletes it, so the pointers
 * kept in the members own nothing.
 */
#include "platform/ui/AboutBox.h"

#include "platform/ui/HorizontalLine.h"
#include "platform/ui/WindowKeys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace platform {

AboutBox::AboutBox(const QString& caption, const QString& title, const QString& description, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle(caption);

    picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName("lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // Scaled from the label's own font, so the title follows the desktop's text size: 10 points
    // become 15.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");

    lblDescription = new QLabel(description, this);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setWordWrap(true);

    Line1 = {horizontalLine(this, "Line1_0"), horizontalLine(this, "Line1_1")};

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &AboutBox::cmdOK_Click);

    auto* heading = new QHBoxLayout;
    heading->addWidget(picIcon);
    // The stretch gives the title all spare width and keeps the icon at its left.
    heading->addWidget(lblTitle, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(lblVersion);
    layout->addWidget(Line1[0]);
    layout->addWidget(lblDescription);
    layout->addWidget(Line1[1]);
    layout->addLayout(buttons);
    fitTitle(this);
}

void AboutBox::cmdOK_Click()
{
    // The close event of a QDialog ends in reject(), so even OK leaves the result Rejected.
    close();
}

} // namespace platform
