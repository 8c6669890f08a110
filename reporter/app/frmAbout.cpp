#include "reporter/app/frmAbout.h"

#include <QLabel>

namespace reporter {

frmAbout::frmAbout(QWidget* parent)
    : platform::AboutBox("Tabularix - Reporter", "Tabularix Reporter",
                         "Fills report workbooks from the Tabularix data library, on demand or on a schedule.\n\n"
                         "For support, please contact the administrator of your data library.",
                         parent)
{
    // The report program's box names its faces; where they are not installed the desktop's font
    // configuration picks the nearest.
    QFont titleFont = lblTitle->font();
    titleFont.setFamily(QStringLiteral("Arial Black"));
    lblTitle->setFont(titleFont);
    QFont descriptionFont = lblDescription->font();
    descriptionFont.setFamily(QStringLiteral("Arial"));
    lblDescription->setFont(descriptionFont);
}

} // namespace reporter
