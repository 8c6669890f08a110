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
    QLabel* Label1;
    QLineEdit* Text1; // the entry
    QLabel* Label2;
    QLineEdit* Text2; // the user name
    QLabel* Label3;
    QLineEdit* Text3; // a fixed mask: the password itself never reaches this window
    QGroupBox* Frame1;
    QLabel* Label4; // the status
};

} // namespace reporter
