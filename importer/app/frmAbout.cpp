#include "importer/app/frmAbout.h"

namespace encoder {

frmAbout::frmAbout(QWidget* parent)
    : platform::AboutBox("Tabularix - Encoder", "Tabularix Encoder",
                         "Collects the values typed into Excel workbooks into the Tabularix data library.\n\n"
                         "For support, please contact the administrator of your data library.",
                         parent)
{
}

} // namespace encoder
