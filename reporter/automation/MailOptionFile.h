#pragma once
// The email option file of a scheduled report: title, To list, CC list, body, and the "ZipComp"
// marker that asks for the report to be zipped. One reading rule for both of its readers.
#include <QString>

#include <optional>

namespace reporter {

struct MailOptionFile {
    QString strTitle; // line 1
    QString strTo;    // line 2, addresses separated by ","
    QString strCC;    // line 3, addresses separated by ","
    QString strBody;  // the further lines, each followed by CR LF, cut before the marker
    bool blnZipComp = false;
};

// Reads lines 1 to 3 whole and every further line into the body, each followed by CR LF (the file
// may end its lines with CR LF or LF). The first "ZipComp" in the body, case counting, switches
// compression on and cuts the body just before it. Nothing when the file cannot be read or holds
// fewer than three lines.
std::optional<MailOptionFile> readMailOptionFile(const QString& path);

} // namespace reporter
