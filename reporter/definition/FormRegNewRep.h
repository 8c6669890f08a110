#pragma once
// The report-form registration window: takes a workbook from the file dialog or a drop, registers
// it in report.mdb with a copy in Report_Forms, shows the copy in the workbook viewer and opens the
// definition wizard beside it. When the wizard closes, the viewer and this window close too.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/definition/FormRepDetail.h"
#include "reporter/definition/ReportRegistration.h"
#include "reporter/definition/WizardBesideTemplate.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace reporter {

class FormRegNewRep : public QDialog {
    Q_OBJECT
public:
    static const QString caption;

    // `now` gives the moment stored with the new [Form] row.
    FormRegNewRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent = nullptr,
                  std::function<QDateTime()> now = &QDateTime::currentDateTime);
    ~FormRegNewRep() override;

    // Every way the window closes comes here.
    void done(int result) override;

    // The wizard while it is open, for the caller that waits on it.
    FormRepDetail* wizard() const { return m_beside.wizard(); }

private:
    void Command1_Click();
    void Form_OLEDragDrop(const QStringList& files);
    void Text1_OLEDragDrop(const QStringList& files);
    void registerPath(const QString& path); // the registration sequence up to the wizard
    bool idle() const;

    Module1& m_module;
    platform::Dialogs& m_dialogs;
    ReportRegistration m_registration;
    WizardBesideTemplate m_beside;
    bool m_registering = false;
    bool m_closing = false;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
};

} // namespace reporter
