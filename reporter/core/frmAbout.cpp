/*
 * Passes the report program's window title, name and description to the shared about box, which
 * supplies all the behaviour.
 */
#include "reporter/core/frmAbout.h"

namespace reporter {

frmAbout::frmAbout(QWidget* parent)
    : platform::AboutBox("Tabularix - Reporter", "Tabularix Reporter",
                         "Fills report workbooks from the Tabularix data library, on demand or on a schedule.\n\n"
                         "For support, please contact the administrator of your data library.",
                         parent)
{
}

} // namespace reporter
