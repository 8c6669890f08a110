#pragma once
// The first start of the import program for a user: a transient copy of the blank catalogue, a
// desktop entry that starts the program (and takes workbooks dropped on it), and the installation
// of the spreadsheet add-in. The empty marker file `AddIn` in the settings folder records that it
// was done; deleting it makes the next start a first start again.
#include "importer/core/Services.h"

#include <QString>
#include <QStringList>

namespace encoder {

class FirstRun {
public:
    explicit FirstRun(Services& services);

    // True when the settings folder holds no marker `AddIn` (or cannot be read).
    bool needed() const;

    // The transient catalogue copy, the desktop entry and the add-in installation, in that order.
    // A step that fails is skipped and the next one runs; nothing is reported.
    void run();

    // The steps of run(); each throws std::runtime_error naming the file and what is wrong.
    void copyTransientCatalogue();
    // Replaces `Tabularix_Encoder.desktop` in the desktop folder with an entry made from the
    // template of the resources folder. A desktop folder that does not exist is not made.
    void createDesktopShortcut();
    // When the resources folder holds the installer workbook, starts the spreadsheet program on it
    // and waits, letting window events run, until the program ends. Then writes the marker, whatever
    // the installation's outcome.
    void installExcelAddIn();

    // The transient copy of the blank catalogue in the per-user temporary folder. Start-up removes
    // it at its end on every start, also when the first-run set-up did not run.
    QString transientCataloguePath() const;
    void removeTransientCatalogue() const;

    // The program the desktop entry starts; the running executable unless set.
    void setProgramPath(const QString& path);
    // The spreadsheet program started on the installer: a name looked up on PATH, or a path, and the
    // arguments put before the installer's path. "libreoffice" with "--calc" unless set.
    void setSpreadsheetProgram(const QString& program, const QStringList& arguments);

private:
    QString programPath() const;
    QString findSpreadsheetProgram() const;
    void writeMarker() const;

    Services& m_services;
    QString m_programPath;
    QString m_spreadsheetProgram;
    QStringList m_spreadsheetArguments;
};

} // namespace encoder
