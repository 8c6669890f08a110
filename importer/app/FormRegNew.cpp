#include "importer/app/FormRegNew.h"

#include "importer/app/FormRegNewD.h"
#include "importer/core/DataFormRegistration.h"
#include "library/WorkbookFiles.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WorkbookViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace encoder {

QString FormRegNew::registrationOpenMessage(const QString& path)
{
    return "Another data form is being registered now, so the workbook \"" + path +
           "\" was not imported. Please finish or close that registration, then import the workbook again.";
}

FormRegNew::FormRegNew(Module1& module, Services& services, QWidget* parent)
    : QDialog(parent), m_module(module), m_services(services)
{
    setObjectName("FormRegNew");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tabularix - Register new data form");

    Label1 = new QLabel("Specify new Excel data form", this);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit("Drag & Drop Excel file here...", this);
    Text1->setObjectName("Text1");
    platform::takeFileDrops(this, [this](const QStringList& files) { Form_OLEDragDrop(files); });
    platform::takeFileDrops(Text1, [this](const QStringList& files) { Text1_OLEDragDrop(files); });
    Text1->setReadOnly(true);
    Command1 = new QPushButton("Browse", this);
    Command1->setObjectName("Command1");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);

    auto* row = new QHBoxLayout;
    row->addWidget(Text1, 1);
    row->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    resize(480, sizeHint().height());

    connect(Command1, &QPushButton::clicked, this, &FormRegNew::Command1_Click);
    connect(Timer1, &QTimer::timeout, this, &FormRegNew::Timer1_Timer);
    platform::giveWindowKeys(this, Command1);
    platform::putKeysIn(Command1); // the box only shows the file chosen
    platform::fitTitle(this);
}

FormRegNew::~FormRegNew()
{
    if (!m_unloaded)
        Form_Unload();
}

void FormRegNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void FormRegNew::Form_Load()
{
    m_servesImport = m_module.handshake.blnRegFromImport;
    if (m_servesImport)
        m_module.handshake.blnRegFinished = false; // until a wizard of this request finishes
    // One registration at a time, as the registration state in Module1 is one: the window that is
    // open already comes forward and this one closes (which releases a way in that waits on it).
    if (FormRegNew* open = openRegistration()) {
        // Its wizard when one is open: the window itself hides meanwhile.
        QWidget* front = open->m_wizard ? static_cast<QWidget*>(open->m_wizard) : open;
        front->raise();
        front->activateWindow();
        if (!m_servesImport) {
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        // The way in would otherwise drop its workbook without a word.
        const QString path = m_module.handshake.strRegFilePath;
        m_module.handshake.strRegFilePath.clear();
        QTimer::singleShot(0, this, [this, path] {
            m_services.dialogs.message(registrationOpenMessage(path), platform::Icon::Exclamation,
                                       platform::Buttons::Ok);
            close();
        });
        return;
    }
    DataFormRegistration(m_module.strDataLocation, m_services).makeFolders();
    if (m_servesImport)
        Timer1->start();
}

void FormRegNew::Command1_Click()
{
    if (!idle())
        return;
    const QString path = m_services.dialogs.chooseFile("Open", library::workbookFilter);
    if (path.isEmpty())
        return;
    m_module.strPickedPath = path;
    registerPickedPath();
}

void FormRegNew::Form_OLEDragDrop(const QStringList& files)
{
    // Only the first file of a drop is taken.
    const QString path = files.value(0);
    if (path.isEmpty() || !idle())
        return;
    Text1->setText(path);
    m_module.strPickedPath = path;
    registerPickedPath(); // the drop has been answered: its source is not kept waiting
}

void FormRegNew::Text1_OLEDragDrop(const QStringList& files)
{
    Form_OLEDragDrop(files);
}

void FormRegNew::Timer1_Timer()
{
    Timer1->stop();
    const QString path = m_module.handshake.strRegFilePath;
    m_module.handshake.strRegFilePath.clear();
    Text1->setText(path);
    m_module.strPickedPath = path;
    registerPickedPath();
}

bool FormRegNew::idle() const
{
    return !m_registering && !m_wizard && !Timer1->isActive() && !m_unloaded;
}

void FormRegNew::registerPickedPath()
{
    if (m_unloaded)
        return;
    m_registering = true;
    DataFormRegistration registration(m_module.strDataLocation, m_services);
    const DataFormRegistration::Registered registered = registration.registerWorkbook(m_module.strPickedPath);
    m_registering = false;
    if (registered.result != DataFormRegistration::Registered::Result::Ready) {
        // A registration that a way in asked for ends here, unfinished; one from the menu lets the
        // user choose again.
        if (m_servesImport)
            close();
        return;
    }

    m_module.strRegFileName = registered.strRegFileName;
    m_module.arrSheetName = registered.arrSheetName;
    m_module.intSheetCount = static_cast<int>(registered.arrSheetName.size());
    OpenTemplateInExcel(registered.formCopy);

    auto* wizard = new FormRegNewD(m_module, m_services, m_objExcelForm, this);
    m_wizard = wizard;
    m_wizardOpened = true;
    platform::showWizardBeside(m_objExcelForm, wizard, this);
}

void FormRegNew::OpenTemplateInExcel(const QString& formCopy)
{
    m_objExcelForm = platform::openWorkbookViewer(formCopy, m_services.dialogs);
    if (m_objExcelForm)
        m_objExcelForm->setObjectName("objExcelForm");
}

void FormRegNew::done(int result)
{
    if (!m_unloaded)
        Form_Unload();
    QDialog::done(result);
}

void FormRegNew::Form_Unload()
{
    m_unloaded = true;
    Timer1->stop();
    if (m_wizard) {
        // The window goes first (the program ends): the wizard takes its registration back.
        disconnect(m_wizard, nullptr, this, nullptr);
        // Closed from here, not by the user: nothing is asked.
        if (m_wizard->isVisible())
            m_wizard->done(QDialog::Rejected);
    }
    if (m_objExcelForm)
        m_objExcelForm->close();
    // A way in still waits when no wizard released it: the window closed before one opened, a step
    // failed, or this window stood aside for one that was open already. Only the window that took
    // the way in's request releases it: a window from the menu that stands aside for a request
    // still waiting for its timer leaves that wait alone.
    RegistrationHandshake& handshake = m_module.handshake;
    if (m_servesImport && !handshake.blnRegClosed) {
        if (!m_wizardOpened)
            handshake.blnRegFinished = false;
        handshake.markClosed();
    }
}

FormRegNew* FormRegNew::openRegistration() const
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<FormRegNew*>(window);
        if (other && other != this && &other->m_module == &m_module && other->m_loaded && !other->m_unloaded)
            return other;
    }
    return nullptr;
}

} // namespace encoder
