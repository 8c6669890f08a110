#include "importer/frmAbout.h"

#include "platform/ui/HorizontalLine.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace encoder {

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle("Tabularix - Encoder");

    picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    lblTitle = new QLabel("Tabularix Encoder", this);
    lblTitle->setObjectName("lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");

    lblDescription = new QLabel("Collects the values typed into Excel workbooks into the Tabularix data library.\n\n"
                                "For support, please contact the administrator of your data library.",
                                this);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setWordWrap(true);

    Line1 = {platform::horizontalLine(this, "Line1_0"), platform::horizontalLine(this, "Line1_1")};

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    auto* heading = new QHBoxLayout;
    heading->addWidget(picIcon);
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
}

void frmAbout::cmdOK_Click()
{
    close();
}

} // namespace encoder
