#pragma once
// DataLocation.txt in a program's settings folder: one line naming the data library, written with
// CR LF and read back as its first item (SequentialItems.h: leading blanks skipped, cut at the first
// comma or at the end of the line, CR LF or LF).
#include <QString>

#include <stdexcept>

namespace library {

// Reading or writing the file failed; the message names the file.
class DataLocationFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataLocationFile {
public:
    explicit DataLocationFile(const QString& settingsFolder);

    const QString& path() const { return m_path; }
    bool exists() const;
    // The first item as the absolute path it names, "" for an empty file. A relative path is taken
    // from the current folder at the moment of reading, so that the location names one folder for the
    // rest of the run in both programs, whatever changes the current folder later. Throws
    // DataLocationFileError when it cannot be read.
    QString read() const;
    // Replaces the file with `location` and CR LF, as a whole (never half-written); a location that
    // the reading would cut (a comma, a line break, a leading blank) is written in double quotes.
    // Throws DataLocationFileError when it cannot be written, or cannot be read back as written.
    void write(const QString& location) const;

private:
    QString m_path;
};

} // namespace library
