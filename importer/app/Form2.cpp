#include "importer/app/Form2.h"

#include "importer/core/ImportDeletion.h"
#include "platform/ui/ChoiceChange.h"
#include "platform/ui/WindowKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace encoder {

const QString Form2::deletedEntry = QStringLiteral("-Deleted-");
const QString Form2::deleteQuestion = QStringLiteral("You are attempting to delete data permanently. Continue?");

Form2::Form2(Module1& module, Services& services, QWidget* parent)
    : QDialog(parent), m_module(module), m_services(services)
{
    setObjectName("Form2");
    setWindowTitle("Delete encoded data");

    Label1 = new QLabel("Choose form name", this);
    Label1->setObjectName("Label1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Label2 = new QLabel("Choose data by encoded date/time", this);
    Label2->setObjectName("Label2");
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Command1 = new QPushButton("Delete", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addWidget(Label2);
    layout->addWidget(Combo2);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    platform::onChoiceChanged(Combo1, this, &Form2::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    platform::giveWindowKeys(this, Command1);

    Form_Load();
    platform::putKeysIn(Combo1);
    platform::fitTitle(this);
}

void Form2::Form_Load()
{
    Command2->setText("Cancel");
    try {
        Combo1->addItems(ImportDeletion(m_module.strDataLocation).dataForms());
    } catch (const std::exception& error) {
        showFailure("The registered data forms cannot be read.", error);
    }
    Combo1->setCurrentIndex(-1);
}

void Form2::Combo1_Click()
{
    Combo2->clear();
    arrRegID.clear();
    m_listedForm = Combo1->currentText();
    try {
        for (const library::ImportRecord& record : ImportDeletion(m_module.strDataLocation).imports(m_listedForm)) {
            Combo2->addItem(record.dateTime);
            arrRegID.push_back(record.regId);
        }
    } catch (const std::exception& error) {
        showFailure("The imports of \"" + m_listedForm + "\" cannot be read.", error);
    }
    Combo2->setCurrentIndex(-1);
}

void Form2::Command1_Click()
{
    const int position = Combo2->currentIndex();
    if (position < 0 || static_cast<std::size_t>(position) >= arrRegID.size())
        return;
    const QString dateTime = Combo2->itemText(position);
    if (dateTime == deletedEntry)
        return;
    if (m_services.dialogs.message(deleteQuestion, platform::Icon::Question, platform::Buttons::YesNoDefaultNo) !=
        platform::Answer::Yes)
        return;
    try {
        ImportDeletion(m_module.strDataLocation)
            .deleteImport(m_listedForm, library::ImportRecord{arrRegID[static_cast<std::size_t>(position)], dateTime});
    } catch (const std::exception& error) {
        showFailure("The import of " + dateTime + " of \"" + m_listedForm + "\" was not deleted.", error);
        return;
    }
    Combo2->setItemText(position, deletedEntry);
    Combo2->setCurrentIndex(-1);
    Command2->setText("Close");
}

void Form2::Command2_Click()
{
    close();
}

void Form2::showFailure(const QString& what, const std::exception& error)
{
    m_services.dialogs.message(what + ' ' + QString::fromStdString(error.what()), platform::Icon::Exclamation,
                               platform::Buttons::Ok);
}

} // namespace encoder
