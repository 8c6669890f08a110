#include "reporter/definition/FormRegNewRep.h"

#include "library/WorkbookFiles.h"
#include "platform/ui/DroppedFiles.h"
#include "reporter/definition/FormRepDetail.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace reporter {

const QString FormRegNewRep::caption = QStringLiteral("Tabularix - Register new report form");

namespace {

// The first local file of a drop; "" when the drop carries none. Further files are ignored.
QString firstDroppedFile(const QMimeData* data)
{
    return platform::droppedFiles(data).value(0);
}

} // namespace

FormRegNewRep::FormRegNewRep(Module1& module, platform::Dialogs& dialogs, QWidget* parent,
                             std::function<QDateTime()> now)
    : QDialog(parent), m_module(module), m_dialogs(dialogs), m_registration(module, dialogs, std::move(now)),
      m_beside(dialogs)
{
    setObjectName("FormRegNewRep");
    setWindowTitle(caption);
    setAcceptDrops(true);

    Label1 = new QLabel("Register new Excel report form", this);
    Label1->setObjectName("Label1");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setAcceptDrops(true);
    Text1->installEventFilter(this);
    Command1 = new QPushButton("Browse", this);
    Command1->setObjectName("Command1");
    Command1->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(Text1, 1);
    row->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    resize(480, sizeHint().height());

    connect(Command1, &QPushButton::clicked, this, &FormRegNewRep::Command1_Click);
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

void FormRegNewRep::Form_OLEDragDrop(const QMimeData* data)
{
    const QString path = firstDroppedFile(data);
    if (path.isEmpty() || !idle())
        return;
    Text1->setText(path);
    // The registration runs once the drop has returned, so that the drag's source is not kept
    // waiting behind the questions of the registration.
    m_registering = true;
    QTimer::singleShot(0, this, [this, path] {
        m_registering = false;
        registerPath(path);
    });
}

void FormRegNewRep::Text1_OLEDragDrop(const QMimeData* data)
{
    Form_OLEDragDrop(data);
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

void FormRegNewRep::dragEnterEvent(QDragEnterEvent* event)
{
    if (!firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FormRegNewRep::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    Form_OLEDragDrop(event->mimeData());
}

bool FormRegNewRep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!firstDroppedFile(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            Text1_OLEDragDrop(drop->mimeData());
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace reporter
