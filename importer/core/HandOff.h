#pragma once
// The hand-off folder `TabularixFiles`: a sender (the spreadsheet add-in) puts one workbook there and
// starts the program, which imports it, answers with the reply file `done` and deletes the workbook.
// The folder lies in the per-user temporary folder; it is used only while no one else can put
// anything into it.
#include <QString>

namespace encoder {

class HandOffFolder {
public:
    static constexpr const char* folderName = "TabularixFiles";
    static constexpr const char* replyName = "done";

    explicit HandOffFolder(QString folder);

    const QString& path() const { return m_folder; }
    bool exists() const;
    // True when no one else can write into the folder: it exists, is not a link, belongs to this user,
    // is writable by no group or other user, and lies in a private folder (the user's own, mode
    // 0700, not a link). Others may read it: a sender's umask often leaves it 0755.
    bool isSafe() const;
    // The first workbook (.xlsx or .xlsm, whatever the case of the extension) by name; "" when none.
    QString firstWorkbook() const;
    // Writes `done`: one line, the archive copy's path, CR LF. The text goes to a new file under a
    // name of its own, which is then renamed onto `done`, so a link planted as `done` is replaced,
    // never followed. Throws std::runtime_error naming the file when it cannot be written.
    void writeReply(const QString& archivePath) const;
    // Deletes a handed-off workbook; a link is removed, not its target. False when it stays.
    static bool removeWorkbook(const QString& workbook);

private:
    QString m_folder;
};

} // namespace encoder
