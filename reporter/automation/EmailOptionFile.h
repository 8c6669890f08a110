#pragma once
// The email option file of a mailed schedule, in the settings folder: named "M" and the moment it
// was made ("yymmdd-hhmmss"), it holds the mail's title, To list, CC list and body, one item a line
// (CR LF), and a last line "ZipComp" when the report is zipped before it is mailed.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace reporter {

class EmailOptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EmailOptions {
    QString title;
    QString to; // addresses separated by ","
    QString cc;
    QString body; // see readEmailOptions and EmailOptionFile::read for its line ends
    bool zip = false;

    bool operator==(const EmailOptions&) const = default;
};

// The reading rule of the mail delivery and the window alike: lines 1 to 3 whole and every further
// line into the body, each followed by CR LF (the file may end its lines with CR LF or LF). The first
// "ZipComp" in the body, case counting, switches compression on and cuts the body just before it.
// Nothing when the file cannot be read or holds fewer than three lines.
std::optional<EmailOptions> readEmailOptions(const QString& path);

// The addresses of a To or CC line: the items between the ",", each without the blanks around it,
// empty items dropped. The mail delivery sends to these, and the email option window checks them.
QStringList mailAddresses(const QString& line);
// The first of `addresses` that is no bare mail address (platform::isMailAddress); "" when all are.
QString firstNonAddress(const QStringList& addresses);

class EmailOptionFile {
public:
    // `name` must be a plain file name (no folder); throws EmailOptionError otherwise.
    EmailOptionFile(const QString& settingsFolder, const QString& name);

    const QString& path() const { return m_path; }

    // The file as readEmailOptions reads it, for the email option window: the
    // body with "\n" line ends and without the one line end that the write put after it, so that
    // saving twice changes nothing. Throws EmailOptionError naming the file when it cannot be read or
    // holds fewer than three lines.
    EmailOptions read() const;
    // Replaces the file as a whole (through a temporary name); made 0600. Throws EmailOptionError,
    // also when the title, To or CC holds a line break.
    void write(const EmailOptions& options) const;

    // "M" and `now` as "yymmdd-hhmmss"; when a file of that name exists, the next free second.
    static QString newName(const QString& settingsFolder, const QDateTime& now);

private:
    QString m_path;
};

} // namespace reporter
