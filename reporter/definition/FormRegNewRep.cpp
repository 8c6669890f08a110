#include "reporter/definition/FormRegNewRep.h"

#include "library/WorkbookFiles.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/definition/FormRepDetail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace reporter {

const QString FormRegNewRep::caption = QStringLiteral("Tabularix - Register new report form");

FormRegNewRep::FormRegNewRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent,
                             std::function<QDateTime()> now)
    : QDialog(parent), m_module(module), m_dialogs(dialogs), m_registration(module, dialogs, std::move(now)),
      m_beside(dialogs)
{
    setObjectName("FormRegNewRep");
    setWindowTitle(caption);

    Label1 = new QLabel("Register new Excel report form", this);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    platform::takeFileDrops(this, [this](const QStringList& files) { Form_OLEDragDrop(files); });
    platform::takeFileDrops(Text1, [this](const QStringList& files) { Text1_OLEDragDrop(files); });
    Text1->setReadOnly(true);
    Command1 = new QPushButton("Browse", this);
    Command1->setObjectName("Command1");

    auto* row = new QHBoxLayout;
    row->addWidget(Text1, 1);
    row->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    resize(480, sizeHint().height());

    connect(Command1, &QPushButton::clicked, this, &FormRegNewRep::Command1_Click);
    platform::giveWindowKeys(this, Command1);
    platform::putKeysIn(Command1); // the box only shows the file chosen
    platform::fitTitle(this);
}

FormRegNewRep::~FormRegNewRep() = default;

bool FormRegNewRep::idle() const
{
    return !m_registering && !m_beside.wizard() && !m_closing;
}

void FormRegNewRep::Command1_Click()
{
    if (!idle())
        return;
    // The dialog has no title of its own.
    const QString path = m_dialogs.chooseFile(QString(), library::workbookFilter);
    if (path.isEmpty())
        return;
    Text1->setText(path);
    registerPath(path);
}

void FormRegNewRep::Form_OLEDragDrop(const QStringList& files)
{
    // Only the first file of a drop is taken.
    const QString path = files.value(0);
    if (path.isEmpty() || !idle())
        return;
    Text1->setText(path);
    registerPath(path); // the drop has been answered: its source is not kept waiting
}

void FormRegNewRep::Text1_OLEDragDrop(const QStringList& files)
{
    Form_OLEDragDrop(files);
}

void FormRegNewRep::registerPath(const QString& path)
{
    if (m_closing)
        return;
    m_registering = true;
    const ReportRegistration::Registered registered = m_registration.registerWorkbook(path);
    m_registering = false;
    if (registered.result != ReportRegistration::Registered::Result::Ready)
        return; // the window stays open: another file may be chosen

    m_beside.show(new FormRepDetail(m_module, m_dialogs, registered.form, FormRepDetail::Mode::NewReport, this),
                  registered.form.templatePath, this);
}

void FormRegNewRep::done(int result)
{
    m_closing = true;
    m_beside.closeWithOwner(this);
    QDialog::done(result);
}

} // namespace reporter
