/*
 * Builds a small window of read-only boxes and a status label that the dialling code drives
 * through DialStatus. The widgets are made once in the constructor; showDialling fills the boxes
 * and brings the window up, setStatus replaces the label's text, and close takes the window away.
 * The same window can serve several attempts, as each showDialling overwrites the earlier values.
 */
#include "reporter/automation/Form10.h"

#include "platform/ui/WindowKeys.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace reporter {

namespace {

QLineEdit* displayBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

Form10::Form10(QWidget* parent) : QDialog(parent)
{
    setObjectName("Form10");
    setWindowTitle("Tabularix - Dialup connection");
    setModal(false);

    Label1 = new QLabel("Entry", this);
    Label1->setObjectName("Label1");
    Text1 = displayBox(this, "Text1");
    Label2 = new QLabel("User name", this);
    Label2->setObjectName("Label2");
    Text2 = displayBox(this, "Text2");
    Label3 = new QLabel("Password", this);
    Label3->setObjectName("Label3");
    Text3 = displayBox(this, "Text3");
    Text3->setEchoMode(QLineEdit::Password);
    Frame1 = new QGroupBox("Status", this);
    Frame1->setObjectName("Frame1");
    Label4 = new QLabel(Frame1);
    Label4->setObjectName("Label4");
    (new QVBoxLayout(Frame1))->addWidget(Label4);

    auto* fields = new QFormLayout;
    fields->addRow(Label1, Text1);
    fields->addRow(Label2, Text2);
    fields->addRow(Label3, Text3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Frame1);
    // The status texts change while the window is shown: a minimum keeps room for the whole title.
    setMinimumWidth(std::max(320, platform::titleWidth(this)));
}

void Form10::showDialling(const QString& entry, const QString& userName)
{
    Text1->setText(entry);
    Text2->setText(userName);
    // Eight asterisks whatever the real length, so the box tells nothing about the password.
    Text3->setText(QStringLiteral("********"));
    if (!isVisible())
        show();
}

void Form10::setStatus(const QString& status)
{
    Label4->setText(status);
}

void Form10::close()
{
    // The qualified name is needed: a plain close() would call this override again without end.
    QDialog::close();
}

} // namespace reporter
