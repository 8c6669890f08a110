#include "reporter/definition/FormRepDetail.h"

#include "platform/ui/ChoiceChange.h"
#include "platform/ui/PageWheel.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowPlacement.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace reporter {

const QString FormRepDetail::newCaption = QStringLiteral("Tabularix - Register new report form");
const QString FormRepDetail::editCaption = QStringLiteral("Tabularix_Reporter - Edit registered form");
const QString FormRepDetail::closeQuestion =
    QStringLiteral("Close without Finish? The data you entered on these pages will not be saved.");

namespace {

template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QComboBox* combo(const QString& name, QWidget* parent, const QStringList& items = {})
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    // A stored text in another case than the list's item stays as stored while the user looks.
    platform::keepHeldText(box);
    return box;
}

QLineEdit* line(const QString& name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

QRadioButton* option(const QString& name, const QString& text, QButtonGroup* group, QWidget* parent)
{
    auto* button = named(new QRadioButton(text, parent), name);
    group->addButton(button);
    return button;
}

// Empties a list: its items and its text.
void emptyList(QComboBox* box)
{
    box->clear();
    box->setEditText(QString());
}

// Adds items to a list without changing the text it shows (a combo that gets its first item would
// otherwise show that item).
void addItems(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void setText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Selects one option of a group, or none: an exclusive group cannot be cleared by unchecking.
void select(QButtonGroup* group, QAbstractButton* chosen)
{
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(button == chosen);
    group->setExclusive(true);
}

QString sortText(int code)
{
    return QString::number(code);
}

} // namespace

FormRepDetail::FormRepDetail(Module1& module, platform::Dialogs& dialogs, ReportTemplate form, Mode mode,
                             QWidget* parent)
    : QDialog(parent), m_module(module), m_dialogs(dialogs), m_form(std::move(form)), m_mode(mode),
      m_lists(module.strDataLocation), m_wizard(PageLists{})
{
    setObjectName("FormRepDetail");
    setWindowTitle(mode == Mode::Edit ? editCaption : newCaption);

    Label1 = named(new QLabel("Register Data area / cells", this), "Label1");
    Frame1 = named(new QGroupBox("Choose data pattern", this), "Frame1");
    m_kind = new QButtonGroup(this);
    Option1 = option("Option1", "data for single cell", m_kind, Frame1);
    Option2 = option("Option2", "data for specific data area", m_kind, Frame1);
    auto* kinds = new QHBoxLayout(Frame1);
    kinds->addWidget(Option1);
    kinds->addWidget(Option2);

    for (int i = 0; i < 14; ++i) {
        Combo3[static_cast<std::size_t>(i)] = combo(QString("Combo3_%1").arg(i), this);
        Combo4[static_cast<std::size_t>(i)] = combo(QString("Combo4_%1").arg(i), this, keywords::shownOperators());
        Combo5[static_cast<std::size_t>(i)] = combo(QString("Combo5_%1").arg(i), this);
        if (mode == Mode::Edit)
            Combo5[static_cast<std::size_t>(i)]->setToolTip("Refresh list by clicking data name");
    }
    buildSingleCellFrame();
    buildTableFrame();

    Command1 = named(new QPushButton("<<  Prev", this), "Command1");
    Command2 = named(new QPushButton("Next  >>", this), "Command2");
    Command3 = named(new QPushButton("Finish", this), "Command3");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);

    // The frames scroll where the screen is small; the page buttons stay in view below them.
    m_pageArea = named(new QScrollArea(this), "PageArea");
    m_pageArea->setWidgetResizable(true);
    m_pageArea->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(m_pageArea);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(Label1);
    pageLayout->addWidget(Frame1);
    pageLayout->addWidget(Frame2);
    pageLayout->addWidget(Frame4);
    pageLayout->addStretch(1);
    m_pageArea->setWidget(page);
    platform::wheelScrollsPastLists(page);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageArea, 1);
    layout->addLayout(buttons);

    connectHandlers();
    platform::giveWindowKeys(this, Command2);
    Form_Load();
}

FormRepDetail::~FormRepDetail() = default;

void FormRepDetail::buildSingleCellFrame()
{
    Frame2 = named(new QGroupBox("Register data for single cell", this), "Frame2");
    SSTab2 = named(new QTabWidget(Frame2), "SSTab2");
    auto* select = new QWidget(SSTab2);
    Text1 = line("Text1", select);
    Text1->setReadOnly(true);
    Combo9 = combo("Combo9", select);
    Text2 = line("Text2", select);
    Combo1 = combo("Combo1", select);
    Combo2 = combo("Combo2", select);
    Combo20 = combo("Combo20", select, keywords::shownFunctions());
    Combo20->setToolTip("Special functions are applicable to numeric data except 'number of data'");
    auto* grid = new QGridLayout(select);
    const std::pair<const char*, QWidget*> rows[] = {{"Data No.", Text1},
                                                     {"Worksheet", Combo9},
                                                     {"Target cell", Text2},
                                                     {"Data from (Excel file name)", Combo1},
                                                     {"Data Name (from Excel form)", Combo2},
                                                     {"Special function", Combo20}};
    int row = 0;
    for (const auto& [caption, widget] : rows) {
        grid->addWidget(new QLabel(caption, select), row, 0);
        grid->addWidget(widget, row++, 1);
    }
    if (m_mode == Mode::Edit) {
        Command5 = named(new QPushButton("Delete this data", select), "Command5");
        grid->addWidget(Command5, row, 1, Qt::AlignRight);
    }
    SSTab2->addTab(select, "Select Cells and Data");

    auto* query = new QWidget(SSTab2);
    Frame3 = named(new QGroupBox("Condition to choose data", query), "Frame3");
    auto* conditions = new QGridLayout(Frame3);
    conditions->addWidget(new QLabel("Data name", Frame3), 0, 0);
    conditions->addWidget(new QLabel("Condition", Frame3), 0, 1, 1, 2);
    for (int i = 0; i < 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        for (QComboBox* box : {Combo3[k], Combo4[k], Combo5[k]})
            box->setParent(Frame3);
        conditions->addWidget(Combo3[k], i + 1, 0);
        conditions->addWidget(Combo4[k], i + 1, 1);
        conditions->addWidget(Combo5[k], i + 1, 2);
    }
    Label19 = named(new QLabel("Specify period if data is Date/Time", query), "Label19");
    Combo21 = combo("Combo21", query);
    Combo22 = combo("Combo22", query, keywords::periods());
    auto* period = new QHBoxLayout;
    period->addWidget(Combo21);
    period->addWidget(new QLabel("=", query));
    period->addWidget(Combo22);
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addWidget(Frame3);
    queryLayout->addWidget(Label19);
    queryLayout->addLayout(period);
    queryLayout->addStretch(1);
    SSTab2->addTab(query, "Query");
    (new QVBoxLayout(Frame2))->addWidget(SSTab2);
}

void FormRepDetail::buildTableFrame()
{
    Frame4 = named(new QGroupBox("Register data for table style cells", this), "Frame4");
    SSTab1 = named(new QTabWidget(Frame4), "SSTab1");
    SSTab1->addTab(buildTableSelectTab(), "Select Cells and Data");
    SSTab1->addTab(buildTableQueryTab(), "Query");
    (new QVBoxLayout(Frame4))->addWidget(SSTab1);
}

// The tab "Select Cells and Data": the entry's cells, data, fill order and axes.
QWidget* FormRepDetail::buildTableSelectTab()
{
    auto* select = new QWidget(SSTab1);
    Text3 = line("Text3", select);
    Text3->setReadOnly(true);
    Combo10 = combo("Combo10", select);
    Text4 = line("Text4", select);
    Text7 = line("Text7", select);
    Combo11 = combo("Combo11", select);
    Combo12 = combo("Combo12", select);
    Combo19 = combo("Combo19", select, keywords::shownFunctions());
    Combo19->setToolTip("Special functions are applicable to numeric data except 'number of data'");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Data No.", select), 0, 0);
    grid->addWidget(Text3, 0, 1);
    grid->addWidget(new QLabel("Worksheet", select), 1, 0);
    grid->addWidget(Combo10, 1, 1);
    grid->addWidget(new QLabel("Target data area", select), 2, 0);
    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel("from", select));
    target->addWidget(Text4);
    target->addWidget(new QLabel("to", select));
    target->addWidget(Text7);
    grid->addLayout(target, 2, 1);
    grid->addWidget(new QLabel("Data from (Excel file name)", select), 3, 0);
    grid->addWidget(Combo11, 3, 1);
    grid->addWidget(new QLabel("Data Name (from Excel form)", select), 4, 0);
    grid->addWidget(Combo12, 4, 1);
    grid->addWidget(new QLabel("Special function", select), 5, 0);
    grid->addWidget(Combo19, 5, 1);

    Frame11 = named(new QGroupBox("If no XY parameter, fill data by this order", select), "Frame11");
    m_fill = new QButtonGroup(this);
    Option15 = option("Option15", "Down then Right", m_fill, Frame11);
    Option16 = option("Option16", "Right then Down", m_fill, Frame11);
    auto* fill = new QHBoxLayout(Frame11);
    fill->addWidget(Option15);
    fill->addWidget(Option16);

    Frame5 = named(new QGroupBox("Parameter", select), "Frame5");
    auto* axes = new QHBoxLayout(Frame5);
    axes->addWidget(buildAxisFrame(Axis::X));
    axes->addWidget(buildAxisFrame(Axis::Y));

    auto* selectLayout = new QVBoxLayout(select);
    selectLayout->addLayout(grid);
    selectLayout->addWidget(Frame11);
    selectLayout->addWidget(Frame5);
    if (m_mode == Mode::Edit) {
        Command4 = named(new QPushButton("Delete this data", select), "Command4");
        selectLayout->addWidget(Command4, 0, Qt::AlignRight);
    }
    return select;
}

// The frame of one axis of the table: its data name, label cells, role, sort and period.
QGroupBox* FormRepDetail::buildAxisFrame(Axis axis)
{
    const bool x = axis == Axis::X;
    const std::size_t i = x ? 0 : 1;
    auto* frame = named(new QGroupBox(x ? "X" : "Y", Frame5), x ? "Frame7" : "Frame6");
    QComboBox* name = combo(x ? "Combo13" : "Combo14", frame);
    Text5[i] = line(QString("Text5_%1").arg(i), frame);
    Text6[i] = line(QString("Text6_%1").arg(i), frame);
    auto* roles = new QButtonGroup(this);
    QRadioButton* read = option(x ? "Option3" : "Option12", "Read from database and fill cells", roles, frame);
    QRadioButton* refer = option(x ? "Option4" : "Option11", "Refer cells to choose data for table", roles, frame);
    QRadioButton* none = option(x ? "Option13" : "Option14", "None", roles, frame);
    auto* sortFrame = named(new QGroupBox("Sorted by", frame), x ? "Frame8" : "Frame9");
    auto* sorts = new QButtonGroup(this);
    const std::array<const char*, 3> sortNames =
        x ? std::array{"Option5", "Option6", "Option7"} : std::array{"Option8", "Option9", "Option10"};
    const std::array<const char*, 3> sortCaptions{"None", "A -> Z", "Z -> A"};
    auto* sortLayout = new QHBoxLayout(sortFrame);
    for (int code = 1; code <= 3; ++code) {
        QRadioButton* button = option(sortNames[static_cast<std::size_t>(code - 1)],
                                      sortCaptions[static_cast<std::size_t>(code - 1)], sorts, sortFrame);
        button->setProperty("sortCode", sortText(code));
        sortLayout->addWidget(button);
    }
    QComboBox* period = combo(x ? "Combo15" : "Combo16", frame, keywords::periods());
    auto* layout = new QGridLayout(frame);
    layout->addWidget(new QLabel("Name", frame), 0, 0);
    layout->addWidget(name, 0, 1, 1, 3);
    layout->addWidget(new QLabel("Fill/Refer data from", frame), 1, 0);
    layout->addWidget(Text5[i], 1, 1);
    layout->addWidget(new QLabel("to", frame), 1, 2);
    layout->addWidget(Text6[i], 1, 3);
    layout->addWidget(read, 2, 0, 1, 4);
    layout->addWidget(refer, 3, 0, 1, 4);
    layout->addWidget(none, 4, 0, 1, 4);
    layout->addWidget(sortFrame, 5, 0, 1, 4);
    layout->addWidget(new QLabel("If the data is Date/Time, specify period", frame), 6, 0, 1, 2);
    layout->addWidget(period, 6, 2, 1, 2);
    if (x) {
        Frame7 = frame, Combo13 = name, Option3 = read, Option4 = refer, Option13 = none, Frame8 = sortFrame;
        Combo15 = period, m_xRole = roles, m_xSort = sorts;
        Option5 = qobject_cast<QRadioButton*>(sorts->buttons()[0]);
        Option6 = qobject_cast<QRadioButton*>(sorts->buttons()[1]);
        Option7 = qobject_cast<QRadioButton*>(sorts->buttons()[2]);
    } else {
        Frame6 = frame, Combo14 = name, Option12 = read, Option11 = refer, Option14 = none, Frame9 = sortFrame;
        Combo16 = period, m_yRole = roles, m_ySort = sorts;
        Option8 = qobject_cast<QRadioButton*>(sorts->buttons()[0]);
        Option9 = qobject_cast<QRadioButton*>(sorts->buttons()[1]);
        Option10 = qobject_cast<QRadioButton*>(sorts->buttons()[2]);
    }
    return frame;
}

// The tab "Query": the entry's conditions on data names and its period condition.
QWidget* FormRepDetail::buildTableQueryTab()
{
    auto* query = new QWidget(SSTab1);
    Frame10 = named(new QGroupBox("Condition to choose data", query), "Frame10");
    auto* conditions = new QGridLayout(Frame10);
    conditions->addWidget(new QLabel("Data name", Frame10), 0, 0);
    conditions->addWidget(new QLabel("Condition", Frame10), 0, 1, 1, 2);
    for (int i = 7; i < 14; ++i) {
        const auto k = static_cast<std::size_t>(i);
        for (QComboBox* box : {Combo3[k], Combo4[k], Combo5[k]})
            box->setParent(Frame10);
        conditions->addWidget(Combo3[k], i - 6, 0);
        conditions->addWidget(Combo4[k], i - 6, 1);
        conditions->addWidget(Combo5[k], i - 6, 2);
    }
    Label15 = named(new QLabel("Specify period if data is Date/Time", query), "Label15");
    Combo17 = combo("Combo17", query);
    Combo18 = combo("Combo18", query, keywords::periods());
    auto* period = new QHBoxLayout;
    period->addWidget(Combo17);
    period->addWidget(new QLabel("=", query));
    period->addWidget(Combo18);
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addWidget(Frame10);
    queryLayout->addWidget(Label15);
    queryLayout->addLayout(period);
    queryLayout->addStretch(1);
    return query;
}

void FormRepDetail::connectHandlers()
{
    connect(Option1, &QRadioButton::clicked, this, &FormRepDetail::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &FormRepDetail::Option2_Click);
    const std::pair<QRadioButton*, std::pair<Axis, AxisRole>> roles[] = {
        {Option3, {Axis::X, AxisRole::Read}},   {Option4, {Axis::X, AxisRole::Refer}},
        {Option13, {Axis::X, AxisRole::None}},  {Option12, {Axis::Y, AxisRole::Read}},
        {Option11, {Axis::Y, AxisRole::Refer}}, {Option14, {Axis::Y, AxisRole::None}}};
    for (const auto& [button, role] : roles)
        connect(button, &QRadioButton::clicked, this,
                [this, axis = role.first, axisRole = role.second] { chooseRole(axis, axisRole); });
    platform::onChoiceChanged(Combo1, this, &FormRepDetail::Combo1_Click);
    platform::onChoiceChanged(Combo11, this, &FormRepDetail::Combo11_Click);
    platform::onChoiceChanged(Combo2, this, &FormRepDetail::Combo2_Click);
    platform::onChoiceChanged(Combo12, this, &FormRepDetail::Combo12_Click);
    for (int i = 0; i < 14; ++i)
        platform::onChoiceChanged(Combo3[static_cast<std::size_t>(i)], this, [this, i] { Combo3_Click(i); });
    platform::onChoiceChanged(Combo15, this, &FormRepDetail::Combo15_Click);
    platform::onChoiceChanged(Combo16, this, &FormRepDetail::Combo15_Click);
    connect(Command1, &QPushButton::clicked, this, &FormRepDetail::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormRepDetail::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FormRepDetail::Command3_Click);
    if (Command4)
        connect(Command4, &QPushButton::clicked, this, &FormRepDetail::DeleteCurrentData);
    if (Command5)
        connect(Command5, &QPushButton::clicked, this, &FormRepDetail::DeleteCurrentData);
}

void FormRepDetail::Form_Load()
{
    FillFormLists();
    PageLists checks;
    checks.sheetNames = m_form.allSheetNames;
    for (int i = 0; i < Combo1->count(); ++i)
        checks.dataForms << Combo1->itemText(i);
    checks.dataNames = [this](const QString& dataForm) { return dataNames(dataForm); };
    checks.parameterItems = [this](const QString& dataForm, const QString& dataName) {
        return parameterItems(dataForm, dataName);
    };
    m_wizard = DefinitionWizard(std::move(checks));

    if (m_mode == Mode::NewReport) {
        writeScreen(m_wizard.open(), false);
        putKeysInFirstBox();
        return;
    }
    // The edit wizard: the newest registration's stored definition, one page per entry.
    try {
        const ReportCatalogue catalogue(m_module.strDataLocation);
        const std::optional<std::int64_t> id = catalogue.newestId(m_form.strReportFile);
        if (!id) {
            m_dialogs.message(QStringLiteral("The report \"%1\" is not registered any more.").arg(m_form.strReportFile),
                              platform::Icon::Exclamation, platform::Buttons::Ok);
            m_loaded = false;
        } else {
            writeScreen(m_wizard.openWith(pagesFromDefinition(catalogue.readDefinition(*id))), true);
            putKeysInFirstBox();
        }
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The definition of \"%1\" cannot be read: %2")
                              .arg(m_form.strReportFile, QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        m_loaded = false;
    }
    if (!m_loaded)
        QTimer::singleShot(0, this, &QWidget::close);
}

void FormRepDetail::FillFormLists()
{
    QStringList forms;
    try {
        forms = m_lists.dataForms();
    } catch (const std::exception& error) {
        // The wizard stays usable; only the data-form lists are empty.
        m_dialogs.message(
            QStringLiteral("The data forms cannot be listed: %1").arg(QString::fromStdString(error.what())),
            platform::Icon::Exclamation, platform::Buttons::Ok);
    }
    for (QComboBox* box : {Combo1, Combo11})
        addItems(box, forms);
    for (QComboBox* box : {Combo9, Combo10})
        addItems(box, m_form.arrSheetName);
}

QStringList FormRepDetail::dataNames(const QString& dataForm) const
{
    try {
        return m_lists.dataNames(dataForm);
    } catch (const std::exception&) {
        return {}; // forms.mdb cannot be read just now: the list stays empty, the window usable
    }
}

QStringList FormRepDetail::parameterItems(const QString& dataForm, const QString& dataName) const
{
    try {
        return m_lists.parameterItems(dataForm, dataName);
    } catch (const std::exception&) {
        return {}; // forms.mdb cannot be read just now: no parameter items
    }
}

void FormRepDetail::Option1_Click()
{
    Screen screen = readScreen();
    screen.kind = keywords::singleCell;
    writeScreen(screen, false);
}

void FormRepDetail::Option2_Click()
{
    Screen screen = readScreen();
    screen.kind = keywords::tableArea;
    writeScreen(screen, false);
}

void FormRepDetail::chooseRole(Axis axis, AxisRole role)
{
    Screen screen = readScreen();
    DefinitionWizard::chooseAxisRole(screen, axis, role);
    writeScreen(screen, false);
}

void FormRepDetail::Combo1_Click()
{
    for (QComboBox* box : {Combo2, Combo21})
        emptyList(box);
    for (int i = 0; i < 7; ++i)
        emptyList(Combo3[static_cast<std::size_t>(i)]);
    addItems(Combo2, dataNames(Combo1->currentText()));
}

void FormRepDetail::Combo11_Click()
{
    for (QComboBox* box : {Combo12, Combo13, Combo14, Combo17})
        emptyList(box);
    for (int i = 7; i < 14; ++i)
        emptyList(Combo3[static_cast<std::size_t>(i)]);
    addItems(Combo12, dataNames(Combo11->currentText()));
}

void FormRepDetail::Combo2_Click()
{
    FillCellConditionLists(Combo1->currentText(), Combo2->currentText());
}

void FormRepDetail::Combo12_Click()
{
    FillAreaConditionLists(Combo11->currentText(), Combo12->currentText());
}

void FormRepDetail::FillCellDataNames(const QString& dataForm)
{
    emptyList(Combo2);
    addItems(Combo2, dataNames(dataForm));
}

void FormRepDetail::FillAreaDataNames(const QString& dataForm)
{
    emptyList(Combo12);
    addItems(Combo12, dataNames(dataForm));
}

void FormRepDetail::FillCellConditionLists(const QString& dataForm, const QString& dataName)
{
    emptyList(Combo21);
    for (int i = 0; i < 7; ++i)
        emptyList(Combo3[static_cast<std::size_t>(i)]);
    const QStringList names = dataNames(dataForm);
    const QStringList parameters = parameterItems(dataForm, dataName);
    addItems(Combo21, names);
    for (int i = 0; i < 7; ++i)
        addItems(Combo3[static_cast<std::size_t>(i)], names + parameters);
}

void FormRepDetail::FillAreaConditionLists(const QString& dataForm, const QString& dataName)
{
    for (QComboBox* box : {Combo13, Combo14, Combo17})
        emptyList(box);
    for (int i = 7; i < 14; ++i)
        emptyList(Combo3[static_cast<std::size_t>(i)]);
    const QStringList names = dataNames(dataForm);
    const QStringList parameters = parameterItems(dataForm, dataName);
    addItems(Combo13, names + parameters);
    addItems(Combo14, names + parameters);
    addItems(Combo17, names);
    for (int i = 7; i < 14; ++i)
        addItems(Combo3[static_cast<std::size_t>(i)], names + parameters);
}

void FormRepDetail::Combo3_Click(int index)
{
    QComboBox* values = Combo5[static_cast<std::size_t>(index)];
    // The list follows the name; the value typed beside it stays, as the user corrects a name
    // refused or changes it.
    const QString value = values->currentText();
    emptyList(values);
    const bool single = index < 7;
    const QString dataForm = (single ? Combo1 : Combo11)->currentText();
    const QString dataName = (single ? Combo2 : Combo12)->currentText();
    try {
        addItems(values, m_lists.values(dataForm, Combo3[static_cast<std::size_t>(index)]->currentText(), dataName));
    } catch (const std::exception&) {
        // A locked or unreadable datafile: the value list stays empty and the row can be typed.
    }
    setText(values, value);
}

void FormRepDetail::Combo15_Click()
{
    applyDateQueryRule();
}

void FormRepDetail::Command1_Click()
{
    SSTab1->setCurrentIndex(0);
    SSTab2->setCurrentIndex(0);
    writeScreen(m_wizard.prev(readScreen()), true);
    putKeysInFirstBox();
}

void FormRepDetail::Command2_Click()
{
    SSTab1->setCurrentIndex(0);
    SSTab2->setCurrentIndex(0);
    const DefinitionWizard::Step step = m_wizard.next(readScreen());
    if (step.refusal) {
        refuse(*step.refusal);
        return;
    }
    writeScreen(step.screen, true);
    putKeysInFirstBox();
}

void FormRepDetail::Command3_Click()
{
    const DefinitionWizard::Finish finish = m_wizard.finish(readScreen());
    if (finish.refusal) {
        writeScreen(finish.screen, true);
        refuse(*finish.refusal);
        return;
    }
    try {
        const ReportCatalogue catalogue(m_module.strDataLocation);
        const std::optional<std::int64_t> id = catalogue.newestId(m_form.strReportFile);
        if (!id) {
            m_dialogs.message(QStringLiteral("The report \"%1\" is not registered any more. Nothing was written.")
                                  .arg(m_form.strReportFile),
                              platform::Icon::Exclamation, platform::Buttons::Ok);
            return;
        }
        StoredDefinition definition;
        for (std::size_t k = 0; k < finish.pages.size(); ++k) {
            EntryRows rows = entryRows(finish.pages[k], *id, static_cast<std::int64_t>(k + 1));
            definition.areas.push_back(std::move(rows.area));
            definition.queries.push_back(std::move(rows.queries));
        }
        catalogue.writeDefinition(*id, definition, m_mode == Mode::Edit);
    } catch (const std::exception& error) {
        m_dialogs.message(QStringLiteral("The report definition of \"%1\" could not be written: %2\nThe stored "
                                         "definition was left as it was.")
                              .arg(m_form.strReportFile, QString::fromStdString(error.what())),
                          platform::Icon::Exclamation, platform::Buttons::Ok);
        return;
    }
    accept();
}

void FormRepDetail::DeleteCurrentData()
{
    writeScreen(m_wizard.deleteCurrent(readScreen()), true);
    putKeysInFirstBox();
}

void FormRepDetail::putKeysInFirstBox()
{
    // Left where they were, in a box of the page before or on a button, the keys would type unseen
    // into the page shown now.
    platform::putKeysIn(Option1->isChecked() ? Combo9 : Combo10);
}

void FormRepDetail::setVisible(bool visible)
{
    const bool first = visible && !m_shown;
    if (first) {
        m_shown = true;
        fitToScreen();
    }
    QDialog::setVisible(visible);
    if (first)
        platform::keepFrameWithinScreen(this);
}

void FormRepDetail::fitToScreen()
{
    if (m_sized)
        return;
    m_sized = true;
    // One size for every page: room for the larger of the two frames, so that no page grows the
    // window.
    const bool single = !Frame2->isHidden();
    QSize page;
    for (const bool cell : {true, false}) {
        Frame2->setVisible(cell);
        Frame4->setVisible(!cell);
        m_pageArea->widget()->layout()->invalidate();
        page = page.expandedTo(m_pageArea->widget()->sizeHint());
    }
    Frame2->setVisible(single);
    Frame4->setVisible(!single);

    const QMargins margins = layout()->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize wanted(page.width() + scrollBar + margins.left() + margins.right(),
                 page.height() + std::max(0, layout()->spacing()) + Command3->sizeHint().height() + margins.top() +
                     margins.bottom());
    wanted.setWidth(std::max(wanted.width(), platform::titleWidth(this)));

    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QMargins frame = platform::frameMargins(this, owner);
    const QSize room = (owner ? owner->screen() : screen())->availableGeometry().size().shrunkBy(frame);
    resize(wanted.boundedTo(room));
}

void FormRepDetail::reject()
{
    if (m_wizard.wouldDrop(readScreen()) &&
        m_dialogs.message(closeQuestion, platform::Icon::Question, platform::Buttons::YesNoDefaultNo) !=
            platform::Answer::Yes)
        return;
    QDialog::reject();
}

Screen FormRepDetail::readScreen() const
{
    Screen screen;
    screen.kind = Option2->isChecked() ? keywords::tableArea : keywords::singleCell;
    ReportPage& cell = screen.cell;
    cell.WorkSheet = Combo9->currentText();
    cell.TargetArea_from = Text2->text();
    cell.DataFrom = Combo1->currentText();
    cell.DataName = Combo2->currentText();
    cell.DataFunction = Combo20->currentText();
    cell.DateQuery_Data = Combo21->currentText();
    cell.DateQuery_Period = Combo22->currentText();
    ReportPage& table = screen.table;
    table.WorkSheet = Combo10->currentText();
    table.TargetArea_from = Text4->text();
    table.TargetArea_to = Text7->text();
    table.DataFrom = Combo11->currentText();
    table.DataName = Combo12->currentText();
    table.DataFunction = Combo19->currentText();
    table.DateQuery_Data = Combo17->currentText();
    table.DateQuery_Period = Combo18->currentText();
    const auto readAxis = [](AxisPage& axis, QRadioButton* read, QRadioButton* refer, QRadioButton* none,
                             QButtonGroup* sorts, QComboBox* name, QLineEdit* from, QLineEdit* to, QComboBox* period) {
        axis.read = read->isChecked();
        axis.refer = refer->isChecked();
        axis.none = none->isChecked();
        axis.sort = sorts->checkedButton() ? sorts->checkedButton()->property("sortCode").toInt() : 0;
        axis.name = name->currentText();
        axis.from = from->text();
        axis.to = to->text();
        axis.period = period->currentText();
    };
    readAxis(table.x, Option3, Option4, Option13, m_xSort, Combo13, Text5[0], Text6[0], Combo15);
    readAxis(table.y, Option12, Option11, Option14, m_ySort, Combo14, Text5[1], Text6[1], Combo16);
    table.FillDirection = Option15->isChecked()   ? QString(keywords::downThenRight)
                          : Option16->isChecked() ? QString(keywords::rightThenDown)
                                                  : QString();
    for (int k = 0; k < ReportPage::conditionCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        cell.conditions[i] = {Combo3[i]->currentText(), Combo4[i]->currentText(), Combo5[i]->currentText()};
        table.conditions[i] = {Combo3[i + 7]->currentText(), Combo4[i + 7]->currentText(),
                               Combo5[i + 7]->currentText()};
    }
    return screen;
}

void FormRepDetail::writeScreen(const Screen& screen, bool moved)
{
    const ReportPage& cell = screen.cell;
    const ReportPage& table = screen.table;
    const bool single = screen.kind == QLatin1String(keywords::singleCell);
    select(m_kind, single ? Option1 : Option2);
    Frame2->setVisible(single);
    Frame4->setVisible(!single);

    // The edit wizard refills the lists of the page it shows, each after the text it depends on.
    if (moved && m_mode == Mode::Edit) {
        if (single) {
            FillCellDataNames(cell.DataFrom);
            FillCellConditionLists(cell.DataFrom, cell.DataName);
        } else {
            FillAreaDataNames(table.DataFrom);
            FillAreaConditionLists(table.DataFrom, table.DataName);
        }
    }

    setText(Combo9, cell.WorkSheet);
    Text2->setText(cell.TargetArea_from);
    setText(Combo1, cell.DataFrom);
    setText(Combo2, cell.DataName);
    setText(Combo20, cell.DataFunction);
    setText(Combo21, cell.DateQuery_Data);
    setText(Combo22, cell.DateQuery_Period);

    setText(Combo10, table.WorkSheet);
    Text4->setText(table.TargetArea_from);
    Text7->setText(table.TargetArea_to);
    setText(Combo11, table.DataFrom);
    setText(Combo12, table.DataName);
    setText(Combo19, table.DataFunction);
    setText(Combo17, table.DateQuery_Data);
    setText(Combo18, table.DateQuery_Period);
    const auto writeAxis = [&screen](Axis axis, const AxisPage& page, QButtonGroup* roles, QRadioButton* read,
                                     QRadioButton* refer, QRadioButton* none, QButtonGroup* sorts, QGroupBox* sortFrame,
                                     QComboBox* name, QLineEdit* from, QLineEdit* to, QComboBox* period) {
        select(roles, page.read ? read : page.refer ? refer : page.none ? none : nullptr);
        select(sorts, page.sort >= 1 && page.sort <= 3 ? sorts->buttons()[page.sort - 1] : nullptr);
        sortFrame->setEnabled(DefinitionWizard::sortEnabled(screen, axis));
        const bool enabled = DefinitionWizard::axisEnabled(screen, axis);
        setText(name, page.name);
        from->setText(page.from);
        to->setText(page.to);
        setText(period, page.period);
        for (QWidget* control : std::initializer_list<QWidget*>{name, from, to, period})
            control->setEnabled(enabled);
    };
    writeAxis(Axis::X, table.x, m_xRole, Option3, Option4, Option13, m_xSort, Frame8, Combo13, Text5[0], Text6[0],
              Combo15);
    writeAxis(Axis::Y, table.y, m_yRole, Option12, Option11, Option14, m_ySort, Frame9, Combo14, Text5[1], Text6[1],
              Combo16);
    select(m_fill, table.FillDirection == QLatin1String(keywords::downThenRight)   ? Option15
                   : table.FillDirection == QLatin1String(keywords::rightThenDown) ? Option16
                                                                                   : nullptr);
    Frame11->setVisible(DefinitionWizard::fillOrderVisible(screen));

    for (int k = 0; k < ReportPage::conditionCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        setText(Combo3[i], cell.conditions[i].dataName);
        setText(Combo4[i], cell.conditions[i].equation);
        setText(Combo5[i], cell.conditions[i].value);
        setText(Combo3[i + 7], table.conditions[i].dataName);
        setText(Combo4[i + 7], table.conditions[i].equation);
        setText(Combo5[i + 7], table.conditions[i].value);
    }
    showNumber();
    applyDateQueryRule();
}

void FormRepDetail::showNumber()
{
    Text1->setText(QString::number(m_wizard.pageNo()));
    Text3->setText(QString::number(m_wizard.pageNo()));
    Command1->setEnabled(m_wizard.pageNo() >= 2);
}

void FormRepDetail::applyDateQueryRule()
{
    const bool enabled = DefinitionWizard::dateQueryEnabled(readScreen());
    for (QWidget* control : std::initializer_list<QWidget*>{Label15, Combo17, Combo18})
        control->setEnabled(enabled);
}

void FormRepDetail::refuse(const Refusal& refusal)
{
    m_dialogs.message(refusal.message, platform::Icon::Exclamation, platform::Buttons::Ok);
    const bool single = Option1->isChecked();
    QWidget* focus = nullptr;
    switch (refusal.focus) {
    case Focus::None:
        break;
    case Focus::Text2:
        focus = Text2;
        break;
    case Focus::Text4:
        focus = Text4;
        break;
    case Focus::Text7:
        focus = Text7;
        break;
    case Focus::AxisFromX:
        focus = Text5[0];
        break;
    case Focus::AxisToX:
        focus = Text6[0];
        break;
    case Focus::AxisFromY:
        focus = Text5[1];
        break;
    case Focus::AxisToY:
        focus = Text6[1];
        break;
    case Focus::WorkSheet:
        focus = single ? Combo9 : Combo10;
        break;
    case Focus::DataFrom:
        focus = single ? Combo1 : Combo11;
        break;
    case Focus::DataName:
        focus = single ? Combo2 : Combo12;
        break;
    case Focus::AxisNameX:
        focus = Combo13;
        break;
    case Focus::AxisNameY:
        focus = Combo14;
        break;
    case Focus::AxisPeriodX:
        focus = Combo15;
        break;
    case Focus::AxisPeriodY:
        focus = Combo16;
        break;
    case Focus::Conditions:
        (single ? SSTab2 : SSTab1)->setCurrentIndex(1);
        break;
    case Focus::ConditionName:
        (single ? SSTab2 : SSTab1)->setCurrentIndex(1);
        focus = Combo3[static_cast<std::size_t>(refusal.row + (single ? 0 : ReportPage::conditionCount))];
        break;
    case Focus::DateQueryData:
    case Focus::DateQueryPeriod:
        (single ? SSTab2 : SSTab1)->setCurrentIndex(1);
        // The check took the box as in use from the axis periods as they read now; one emptied or
        // typed over a chosen one has not run the lock, which follows them here.
        applyDateQueryRule();
        if (refusal.focus == Focus::DateQueryData)
            focus = single ? Combo21 : Combo17;
        else
            focus = single ? Combo22 : Combo18;
        break;
    }
    if (focus)
        platform::putKeysIn(focus); // the box has gone: the keys go where the user must fill
}

} // namespace reporter
