#pragma once
// The dial-up status window "Tabularix - Dialup connection": the entry, the user name, a masked
// password box and the status of the attempt. Shown without being modal while the mail delivery
// dials; it has no handlers of its own.
#include "reporter/automation/MailDelivery.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace reporter {

class Form10 : public QDialog, public DialStatus {
    Q_OBJECT
public:
    explicit Form10(QWidget* parent = nullptr);

    void showDialling(const QString& entry, const QString& userName) override;
    void setStatus(const QString& status) override;
    void close() override;

private:
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // the entry
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr; // the user name
    QLabel* Label3 = nullptr;
    QLineEdit* Text3 = nullptr; // a fixed mask: the password itself never reaches this window
    QGroupBox* Frame1 = nullptr;
    QLabel* Label4 = nullptr; // the status
};

} // namespace reporter
