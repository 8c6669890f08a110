#include "importer/app/FormRegNewD.h"

#include "platform/ui/WholeTexts.h"
#include "platform/ui/WindowKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace encoder {

const QString FormRegNewD::closeQuestion =
    QStringLiteral("Close without Finish? The data areas you entered will not be registered.");

namespace {

// Room for a usual cell reference or data name; a longer one scrolls in its box, and a wider
// window widens the boxes.
void fitCellReference(QLineEdit* box)
{
    platform::fitSample(box, QStringLiteral("AB1000"));
}
void fitName(QLineEdit* box)
{
    platform::fitSample(box, QStringLiteral("Quantity"));
}

template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit* box(const QString& name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

// One frame of three parameter rows under the headings "Name", "from" and "to".
QGroupBox* parameterFrame(const QString& name, const QString& title, const std::array<QLabel**, 3>& rowLabels,
                          const std::array<QString, 3>& labelNames, std::array<QLineEdit*, 3>& names,
                          std::array<QLineEdit*, 3>& froms, std::array<QLineEdit*, 3>& tos, const QString& namePrefix,
                          const QString& fromPrefix, const QString& toPrefix, QWidget* parent)
{
    auto* frame = named(new QGroupBox(title, parent), name);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel("Name", frame), 0, 1);
    grid->addWidget(new QLabel("from", frame), 0, 2);
    grid->addWidget(new QLabel("to", frame), 0, 3);
    for (std::size_t k = 0; k < 3; ++k) {
        const int row = static_cast<int>(k) + 1;
        *rowLabels[k] = label(labelNames[k], QString("Parameter%1").arg(row), frame);
        names[k] = box(QString("%1_%2").arg(namePrefix).arg(k), frame);
        froms[k] = box(QString("%1_%2").arg(fromPrefix).arg(k), frame);
        tos[k] = box(QString("%1_%2").arg(toPrefix).arg(k), frame);
        fitName(names[k]);
        fitCellReference(froms[k]);
        fitCellReference(tos[k]);
        grid->addWidget(*rowLabels[k], row, 0);
        grid->addWidget(names[k], row, 1);
        grid->addWidget(froms[k], row, 2);
        grid->addWidget(tos[k], row, 3);
    }
    return frame;
}

} // namespace

FormRegNewD::FormRegNewD(Module1& module, Services& services, QWidget* objExcelForm, QWidget* parent)
    : QDialog(parent), m_module(module), m_services(services), m_objExcelForm(objExcelForm),
      m_registration(module.strDataLocation, services)
{
    setObjectName("FormRegNewD");
    setWindowTitle("Tabularix - Register new data form");

    auto* heading = label("Heading", "Register Data labels and areas", this);
    Label18 = label("Label18", "Data No.", this);
    Text10 = box("Text10", this);
    Text10->setReadOnly(true);
    platform::fitSample(Text10, QStringLiteral("100"));
    // Beside a heading that stretches, a box whose size a layout may ignore gets no room at all.
    Text10->setSizePolicy(QSizePolicy::Fixed, Text10->sizePolicy().verticalPolicy());
    Text10->setFixedWidth(Text10->minimumWidth());

    Frame1 = named(new QGroupBox("Data", this), "Frame1");
    Label2 = label("Label2", "Data Name", Frame1);
    Text1 = box("Text1", Frame1);
    Label3 = label("Label3", "Data Area", Frame1);
    Label19 = label("Label19", "Worksheet", Frame1);
    Combo1 = named(new QComboBox(Frame1), "Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Label4 = label("Label4", "from", Frame1);
    Text2 = box("Text2", Frame1);
    Label5 = label("Label5", "to", Frame1);
    Text3 = box("Text3", Frame1);
    fitCellReference(Text2);
    fitCellReference(Text3);
    auto* dataGrid = new QGridLayout(Frame1);
    dataGrid->addWidget(Label2, 0, 0);
    dataGrid->addWidget(Text1, 0, 1, 1, 3);
    dataGrid->addWidget(Label3, 1, 0);
    dataGrid->addWidget(Label19, 1, 1);
    dataGrid->addWidget(Combo1, 1, 2, 1, 2);
    dataGrid->addWidget(Label4, 2, 1);
    dataGrid->addWidget(Text2, 2, 2);
    dataGrid->addWidget(Label5, 3, 1);
    dataGrid->addWidget(Text3, 3, 2);

    Frame2 = named(new QGroupBox("Parameter", this), "Frame2");
    Frame3 = parameterFrame("Frame3", "X", {&Label6, &Label7, &Label8}, {"Label6", "Label7", "Label8"}, Text4, Text5,
                            Text6, "Text4", "Text5", "Text6", Frame2);
    Frame4 = parameterFrame("Frame4", "Y", {&Label9, &Label10, &Label11}, {"Label9", "Label10", "Label11"}, Text7,
                            Text8, Text9, "Text7", "Text8", "Text9", Frame2);
    auto* parameterLayout = new QHBoxLayout(Frame2);
    parameterLayout->addWidget(Frame3);
    parameterLayout->addWidget(Frame4);

    Command1 = named(new QPushButton("<<  Prev", this), "Command1");
    Command2 = named(new QPushButton("Next  >>", this), "Command2");
    Command3 = named(new QPushButton("Finish", this), "Command3");
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(Label18);
    top->addWidget(Text10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &FormRegNewD::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormRegNewD::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FormRegNewD::Command3_Click);

    platform::giveWindowKeys(this, Command2);
    Form_Load();
    platform::fitTitle(this);
}

FormRegNewD::~FormRegNewD()
{
    // A wizard destroyed without closing (its owner went first) still ends the registration.
    if (!m_unloaded)
        Form_QueryUnload();
}

void FormRegNewD::Form_Load()
{
    m_module.handshake.blnRegFinished = false;
    apply(m_wizard.open());
    Combo1->clear();
    Combo1->addItems(m_module.arrSheetName.mid(0, m_module.intSheetCount));
    Combo1->setCurrentText(DataAreaWizard::selectWorksheet);
}

void FormRegNewD::Command1_Click()
{
    if (refuseReferences())
        return;
    apply(m_wizard.prev(boxes()));
}

void FormRegNewD::Command2_Click()
{
    const DataAreaWizard::NextStep step = m_wizard.next(boxes());
    if (step.refusal) {
        refuse(*step.refusal, step.refusedBox);
        return;
    }
    apply(step.view);
}

void FormRegNewD::Command3_Click()
{
    if (refuseReferences())
        return;
    const std::vector<PageTexts> pages = m_wizard.pagesToWrite(boxes());
    if (m_registration.finish(m_module.strRegFileName, pages) != DataFormRegistration::FinishResult::Finished)
        return; // given up or failed: the wizard stays open with its pages
    m_module.handshake.blnRegFinished = true;
    accept();
}

void FormRegNewD::done(int result)
{
    if (!m_unloaded)
        Form_QueryUnload();
    QDialog::done(result);
}

void FormRegNewD::reject()
{
    if (m_wizard.holdsEntries(boxes()) &&
        m_services.dialogs.message(closeQuestion, platform::Icon::Question, platform::Buttons::YesNoDefaultNo) !=
            platform::Answer::Yes)
        return;
    QDialog::reject();
}

void FormRegNewD::Form_QueryUnload()
{
    m_unloaded = true;
    if (!m_module.handshake.blnRegFinished)
        m_registration.takeBack(m_module.strRegFileName);
    if (m_objExcelForm)
        m_objExcelForm->close();
    m_module.handshake.markClosed();
}

bool FormRegNewD::refuseReferences()
{
    const auto refused = DataAreaWizard::refusedReference(boxes());
    if (refused)
        refuse(refused->message, refused->box);
    return refused.has_value();
}

void FormRegNewD::refuse(const QString& message, int box)
{
    m_services.dialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
    if (box < 0)
        return;
    QLineEdit* line = pageBoxes()[static_cast<std::size_t>(box)];
    platform::putKeysIn(line ? static_cast<QWidget*>(line) : Combo1);
    if (line)
        line->selectAll();
}

PageTexts FormRegNewD::boxes() const
{
    PageTexts texts;
    const std::array<QLineEdit*, 22> lines = pageBoxes();
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = lines[i] ? lines[i]->text() : Combo1->currentText();
    return texts;
}

void FormRegNewD::apply(const WizardView& view)
{
    m_module.intRegDataNo = view.dataNo;
    Text10->setText(QString::number(view.dataNo));
    const std::array<QLineEdit*, 22> lines = pageBoxes();
    for (std::size_t i = 0; i < view.texts.size(); ++i) {
        if (lines[i])
            lines[i]->setText(view.texts[i]);
        else
            Combo1->setCurrentText(view.texts[i]);
    }
    Command1->setEnabled(view.prevEnabled);
    Command2->setEnabled(view.nextEnabled);
    // Each page shown takes the keys in its first box: left in the box of the page before, they
    // would type unseen into the same box of this one.
    platform::putKeysIn(Text1);
}

std::array<QLineEdit*, 22> FormRegNewD::pageBoxes() const
{
    std::array<QLineEdit*, 22> lines{};
    lines[page_field::DataName] = Text1;
    lines[page_field::Worksheet] = nullptr; // the Worksheet combo box
    lines[page_field::AreaFrom] = Text2;
    lines[page_field::AreaTo] = Text3;
    for (int k = 0; k < 3; ++k) {
        const auto index = [](int field) { return static_cast<std::size_t>(field); };
        const std::size_t item = index(k);
        lines[index(page_field::x(k, 0))] = Text4[item];
        lines[index(page_field::x(k, 1))] = Text5[item];
        lines[index(page_field::x(k, 2))] = Text6[item];
        lines[index(page_field::y(k, 0))] = Text7[item];
        lines[index(page_field::y(k, 1))] = Text8[item];
        lines[index(page_field::y(k, 2))] = Text9[item];
    }
    return lines;
}

} // namespace encoder
