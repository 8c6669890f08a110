#pragma once
// The steps of a report-form registration that touch the data library, without a window: the
// workbook's check, the overwrite question, the copy into Report_Forms, the [Form] row and the
// reload of the report list. Each step talks to the user through the Dialogs it is given; when a
// step returns, any failure has been shown.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace reporter {

// A report form being defined or edited: what the registration or the edit choice hands to the
// wizard (strRegReportFile or strEditReportFile, arrSheetName and intSheetCount).
struct ReportTemplate {
    QString strReportFile;     // the catalogue's FileName
    QString templatePath;      // Report_Forms/<file name>
    QStringList arrSheetName;  // the first 16 sheet names, in tab order: the wizard's lists
    QStringList allSheetNames; // every sheet name, for the check of a typed worksheet
};

class ReportRegistration {
public:
    static const QString overwriteQuestion;
    // The wizard offers the names of the first 16 sheets.
    static constexpr int maxSheetNames = 16;

    // `now` gives the moment stored with a new [Form] row.
    ReportRegistration(Module1& module, platform::Dialogs& dialogs,
                       std::function<QDateTime()> now = &QDateTime::currentDateTime);

    struct Registered {
        enum class Result {
            Ready,    // registered and copied: the wizard can open
            Declined, // the user did not want to overwrite the earlier registration
            Failed    // refused or failed, with a message; the catalogue and Report_Forms are as they were
        };
        Result result = Result::Failed;
        ReportTemplate form;
    };
    // The registration of the workbook at `path`, up to the wizard.
    Registered registerWorkbook(const QString& path);

    // The template of a registered report for the edit wizard: its sheet names read from its copy in
    // Report_Forms. Fails with a message when the name is not registered any more or the copy cannot
    // be read; `fileName` must be one of the report list's names.
    std::optional<ReportTemplate> openRegistered(const QString& fileName);

    // Why a file name cannot name a report, or nothing: it must stay a plain file name in
    // Report_Forms, and the schedule list (comma-separated lines) must be able to hold it.
    static std::optional<QString> nameProblem(const QString& fileName);

private:
    std::optional<QStringList> sheetNames(const QString& path, const QString& refusal);
    static ReportTemplate makeTemplate(const QString& fileName, const QString& copy, const QStringList& sheets);
    void fail(const QString& message) const;

    Module1& m_module;
    platform::Dialogs& m_dialogs;
    std::function<QDateTime()> m_now;
};

} // namespace reporter
