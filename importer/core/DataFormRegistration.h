#pragma once
// The steps of a data-form registration that touch the data library, without a window: the
// workbook's check, the overwrite question, the copy into Forms and the [Form] row (FormRegNew), and
// the wizard's Finish with its datafile and the take-back of a registration left unfinished
// (FormRegNewD). Each step talks to the user through the Dialogs it is given; when a step returns,
// any failure has been shown.
#include "importer/core/DataAreaWizard.h"
#include "importer/core/Services.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace encoder {

class DataFormRegistration {
public:
    static const QString overwriteQuestion;       // the file name is registered already
    static const QString replaceDatafileQuestion; // Finish meets an existing datafile
    // The wizard offers the names of the first 16 sheets; more can be typed.
    static constexpr int maxSheetNames = 16;

    DataFormRegistration(QString strDataLocation, Services& services);

    // FormRegNew.Form_Load: makes Forms and Database in the library. Failures are ignored (the
    // folders exist, or the steps that need them say what is wrong).
    void makeFolders() const;

    // The registration sequence up to the wizard, for the workbook at `path`.
    struct Registered {
        enum class Result {
            Ready,    // registered and copied: the wizard can open
            Declined, // the user did not want to overwrite the earlier registration
            Failed    // refused or failed, with a message; the catalogue is as it was
        };
        Result result = Result::Failed;
        QString strRegFileName; // the catalogue's FileName of the registration
        QString formCopy;       // Forms/<file name>
        QStringList arrSheetName;
    };
    Registered registerWorkbook(const QString& path);

    // The wizard's Finish with the pages it returned (Data No. 1 upwards): writes the [DataArea] rows
    // in one transaction and makes the datafile from the blank data.mdb, asking first when one exists.
    enum class FinishResult {
        Finished, // the rows are written and the datafile is in place
        GivenUp,  // the user kept the existing datafile: nothing was written
        Failed    // a step failed, with a message: the catalogue and the datafile are as they were
    };
    FinishResult finish(const QString& strRegFileName, const std::vector<PageTexts>& pages);

    // The wizard closed without Finish: removes the first registration of the file name and its data
    // areas. The form's copy and any datafile stay. Returns false (after a message) when it fails.
    bool takeBack(const QString& strRegFileName);

private:
    void fail(const QString& message) const;

    QString m_strDataLocation;
    Services& m_services;
};

} // namespace encoder
