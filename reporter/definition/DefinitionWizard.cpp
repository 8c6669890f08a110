#include "reporter/definition/DefinitionWizard.h"

#include "library/CellAddress.h"
#include "reporter/core/ConditionString.h"
#include "reporter/core/PeriodConditions.h"

#include <algorithm>
#include <map>
#include <utility>

namespace reporter {

const QString DefinitionWizard::fillNecessaryInformation = QStringLiteral("Please fill necessary information.");
const QString DefinitionWizard::xAxisNotSame =
    QStringLiteral("X axis of Target data area 'from' and 'to' shoud be same.");
const QString DefinitionWizard::yAxisNotSame =
    QStringLiteral("Y axis of Target data area 'from' and 'to' shoud be same.");
const QString DefinitionWizard::selectWorksheetName = QStringLiteral("Please select WorkSheet name");
const QString DefinitionWizard::tooManyPages =
    QStringLiteral("A report can hold at most 1000 data entries. Please press Finish to save this report.");

namespace {

AxisPage& axisOf(ReportPage& page, Axis axis)
{
    return axis == Axis::X ? page.x : page.y;
}

const AxisPage& axisOf(const ReportPage& page, Axis axis)
{
    return axis == Axis::X ? page.x : page.y;
}

// An axis period that is empty counts as "NA": choosing "None" empties it, and that must not lock
// the date query of the page.
bool limitsNothing(const QString& period)
{
    return period.isEmpty() || period == QLatin1String(keywords::noPeriod);
}

// The date query of a table page is locked while an axis period limits the labels.
bool axisPeriodsLimitNothing(const ReportPage& table)
{
    return limitsNothing(table.x.period) && limitsNothing(table.y.period);
}

Refusal badReference(const QString& reference, Focus focus)
{
    return {QStringLiteral("The cell reference \"%1\" cannot be read. Please type one or two column letters and "
                           "a row number, such as B7.")
                .arg(reference),
            focus};
}

bool listed(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// The list item that `text` names without regard to case, spelt as the list spells it; `text` when
// no item does, or when an item is spelt exactly so.
QString listSpelling(const QStringList& list, const QString& text)
{
    if (list.contains(text))
        return text;
    for (const QString& item : list)
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return item;
    return text;
}

// A period as Finish writes it. The engine reads a keyword by its exact text, so one typed in
// another case is written as the list spells it; "NA" is not, because the lock of the table's
// period and the engine both tell it by its exact text, and "na" locks the box as a period would.
QString periodSpelling(const QString& period)
{
    const QString spelt = listSpelling(keywords::periods(), period);
    return givesRange(spelt) ? spelt : period;
}

// Any period text other than these is stored and limits nothing at every run, without a word.
bool periodReadable(const QString& period)
{
    return limitsNothing(period) || givesRange(periodSpelling(period));
}

} // namespace

void DefinitionWizard::chooseAxisRole(Screen& screen, Axis axis, AxisRole role)
{
    AxisPage& chosen = axisOf(screen.table, axis);
    const AxisPage& other = axisOf(screen.table, axis == Axis::X ? Axis::Y : Axis::X);
    chosen.read = role == AxisRole::Read;
    chosen.refer = role == AxisRole::Refer;
    chosen.none = role == AxisRole::None;
    if (role != AxisRole::None) {
        screen.table.FillDirection.clear();
        // An axis back from None gets the period it opened with, not the blank that None left:
        // a blank period of a data-name axis fails the run.
        if (chosen.period.isEmpty())
            chosen.period = keywords::noPeriod;
        return;
    }
    chosen.name.clear();
    chosen.from.clear();
    chosen.to.clear();
    chosen.period.clear();
    if (other.none)
        screen.table.FillDirection = keywords::downThenRight;
}

bool DefinitionWizard::axisEnabled(const Screen& screen, Axis axis)
{
    return !axisOf(screen.table, axis).none;
}

bool DefinitionWizard::sortEnabled(const Screen& screen, Axis axis)
{
    return axisOf(screen.table, axis).read;
}

bool DefinitionWizard::fillOrderVisible(const Screen& screen)
{
    return screen.table.x.none && screen.table.y.none;
}

bool DefinitionWizard::dateQueryEnabled(const Screen& screen)
{
    return axisPeriodsLimitNothing(screen.table);
}

DefinitionWizard::DefinitionWizard(PageLists lists) : m_lists(std::move(lists)) {}

Screen DefinitionWizard::openingScreen()
{
    Screen screen;
    screen.table.x = {true, false, false, 1, {}, {}, {}, keywords::noPeriod};
    screen.table.y = {true, false, false, 1, {}, {}, {}, keywords::noPeriod};
    screen.cell.DateQuery_Period = keywords::noPeriod;
    screen.table.DateQuery_Period = keywords::noPeriod;
    return screen;
}

Screen DefinitionWizard::open()
{
    return openWith({});
}

Screen DefinitionWizard::openWith(const std::vector<ReportPage>& pages)
{
    m_pages.assign(maxPages + 1, ReportPage());
    m_pageCount = 0;
    for (const ReportPage& page : pages) {
        if (m_pageCount == maxPages)
            break;
        m_pages[static_cast<std::size_t>(++m_pageCount)] = page;
    }
    m_pageNo = 1;
    m_opened.assign(m_pages.begin() + 1, m_pages.begin() + 1 + m_pageCount);
    return show(openingScreen());
}

bool DefinitionWizard::wouldDrop(const Screen& screen) const
{
    std::vector<ReportPage> pages(m_pages.begin() + 1, m_pages.begin() + 1 + m_pageCount);
    if (targetFilled(screen)) {
        const auto index = static_cast<std::size_t>(m_pageNo);
        if (pages.size() < index)
            pages.resize(index);
        pages[index - 1] = saved(screen, m_pages[index]);
    }
    return pages != m_opened;
}

bool DefinitionWizard::targetFilled(const Screen& screen)
{
    return screen.kind == QLatin1String(keywords::singleCell) ? !screen.cell.TargetArea_from.isEmpty()
                                                              : !screen.table.TargetArea_from.isEmpty();
}

ReportPage DefinitionWizard::saved(const Screen& screen, const ReportPage& before)
{
    ReportPage page = before;
    if (screen.kind == QLatin1String(keywords::singleCell)) {
        const ReportPage& shown = screen.cell;
        page.SingleArea = keywords::singleCell;
        page.WorkSheet = shown.WorkSheet;
        page.TargetArea_from = shown.TargetArea_from;
        page.DataFrom = shown.DataFrom;
        page.DataName = shown.DataName;
        page.conditions = shown.conditions;
        page.DataFunction = shown.DataFunction;
        page.DateQuery_Data = shown.DateQuery_Data;
        page.DateQuery_Period = shown.DateQuery_Period;
        return page;
    }
    const ReportPage& shown = screen.table;
    const int xSort = shown.x.sort ? shown.x.sort : page.x.sort;
    const int ySort = shown.y.sort ? shown.y.sort : page.y.sort;
    const QString fill = shown.FillDirection.isEmpty() ? page.FillDirection : shown.FillDirection;
    page = shown;
    page.SingleArea = keywords::tableArea;
    page.x.sort = xSort;
    page.y.sort = ySort;
    page.FillDirection = fill;
    return page;
}

void DefinitionWizard::save(const Screen& screen)
{
    ReportPage& page = m_pages[static_cast<std::size_t>(m_pageNo)];
    page = saved(screen, page);
}

Screen DefinitionWizard::show(Screen screen) const
{
    const ReportPage& page = m_pages[static_cast<std::size_t>(m_pageNo)];
    if (page.isSingleCell()) {
        screen.kind = keywords::singleCell;
        ReportPage& shown = screen.cell;
        shown.WorkSheet = page.WorkSheet;
        shown.TargetArea_from = page.TargetArea_from;
        shown.DataFrom = page.DataFrom;
        shown.DataName = page.DataName;
        shown.conditions = page.conditions;
        shown.DataFunction = page.DataFunction;
        shown.DateQuery_Data = page.DateQuery_Data;
        shown.DateQuery_Period = page.DateQuery_Period;
    } else if (page.isTable()) {
        screen.kind = keywords::tableArea;
        // Selecting an option runs its handler before the later controls are set, as a click would.
        for (const Axis axis : {Axis::X, Axis::Y}) {
            const AxisPage& stored = axisOf(page, axis);
            AxisPage& shown = axisOf(screen.table, axis);
            shown.read = shown.refer = shown.none = false;
            if (stored.read)
                chooseAxisRole(screen, axis, AxisRole::Read);
            if (stored.refer)
                chooseAxisRole(screen, axis, AxisRole::Refer);
            if (stored.none)
                chooseAxisRole(screen, axis, AxisRole::None);
        }
        const QString fill = screen.table.FillDirection;
        screen.table = page;
        screen.table.x.sort = page.x.sort >= 1 && page.x.sort <= 3 ? page.x.sort : 0;
        screen.table.y.sort = page.y.sort >= 1 && page.y.sort <= 3 ? page.y.sort : 0;
        if (page.FillDirection != QLatin1String(keywords::downThenRight) &&
            page.FillDirection != QLatin1String(keywords::rightThenDown))
            screen.table.FillDirection = fill;
    }
    return screen;
}

Screen DefinitionWizard::prev(const Screen& screen)
{
    if (m_pageNo <= 1)
        return screen;
    if (targetFilled(screen))
        save(screen);
    --m_pageNo;
    return show(screen);
}

DefinitionWizard::Step DefinitionWizard::next(const Screen& screen)
{
    m_dataNames.clear();
    m_nameChoices.clear();
    if (std::optional<Refusal> refusal = check(saved(screen, m_pages[static_cast<std::size_t>(m_pageNo)])))
        return {std::move(refusal), screen};
    if (m_pageNo >= maxPages)
        return {Refusal{tooManyPages, Focus::None}, screen};
    save(screen);
    if (m_pageNo + 1 > m_pageCount) {
        Screen fresh = screen;
        if (fresh.kind == QLatin1String(keywords::singleCell)) {
            fresh.cell.TargetArea_from.clear();
        } else {
            fresh.table.TargetArea_from.clear();
            fresh.table.TargetArea_to.clear();
        }
        ++m_pageNo;
        if (m_pageCount < m_pageNo)
            m_pageCount = m_pageNo - 1;
        return {std::nullopt, fresh};
    }
    ++m_pageNo;
    return {std::nullopt, show(screen)};
}

DefinitionWizard::Finish DefinitionWizard::finish(const Screen& screen)
{
    m_dataNames.clear();
    m_nameChoices.clear();
    // A page shown without a target is not taken in; the pages kept so far are written.
    if (targetFilled(screen)) {
        if (std::optional<Refusal> refusal = check(saved(screen, m_pages[static_cast<std::size_t>(m_pageNo)])))
            return {std::move(refusal), screen, {}};
        save(screen);
        if (m_pageCount < m_pageNo)
            m_pageCount = m_pageNo;
    }
    for (int k = 1; k <= m_pageCount; ++k) {
        if (std::optional<Refusal> refusal = check(m_pages[static_cast<std::size_t>(k)])) {
            m_pageNo = k;
            return {std::move(refusal), show(screen), {}};
        }
    }
    // A name typed in another letter case is written as its list spells it: the report engine opens
    // the datafile by that name on a file system that tells cases apart, and tells a condition on the
    // entry's own data name, and a parameter item (of a condition, an axis or the period), from the
    // others by their exact text; the period selects its data name's values by that text too.
    // Condition values stay as typed: they are free text, and the engine compares them without regard
    // to case. Periods are written as periodSpelling says.
    std::vector<ReportPage> pages(m_pages.begin() + 1, m_pages.begin() + 1 + m_pageCount);
    for (ReportPage& page : pages) {
        for (QString* period : {&page.x.period, &page.y.period, &page.DateQuery_Period})
            *period = periodSpelling(*period);
        page.WorkSheet = listSpelling(m_lists.sheetNames, page.WorkSheet);
        page.DataFrom = listSpelling(m_lists.dataForms, page.DataFrom);
        if (page.DataFrom.isEmpty() || !m_lists.dataNames)
            continue;
        const QStringList& names = dataNamesOf(page.DataFrom);
        if (!page.DataName.isEmpty())
            page.DataName = listSpelling(names, page.DataName);
        const bool named = !page.x.name.isEmpty() || !page.y.name.isEmpty() || !page.DateQuery_Data.isEmpty() ||
                           std::any_of(page.conditions.begin(), page.conditions.end(),
                                       [](const ConditionTexts& row) { return !row.dataName.isEmpty(); });
        if (!named)
            continue;
        const QStringList& conditionNames = nameChoicesOf(page);
        for (ConditionTexts& row : page.conditions)
            row.dataName = listSpelling(conditionNames, row.dataName);
        for (AxisPage* axis : {&page.x, &page.y})
            axis->name = listSpelling(conditionNames, axis->name);
        page.DateQuery_Data = listSpelling(conditionNames, page.DateQuery_Data);
    }
    return {std::nullopt, screen, std::move(pages)};
}

Screen DefinitionWizard::deleteCurrent(const Screen& screen)
{
    if (m_pageNo <= m_pageCount) {
        for (int i = m_pageNo; i < m_pageCount; ++i)
            m_pages[static_cast<std::size_t>(i)] = m_pages[static_cast<std::size_t>(i + 1)];
        m_pages[static_cast<std::size_t>(m_pageCount)] = ReportPage();
        --m_pageCount;
    }
    // The page below is shown; when the first page went, the new first page, so that no page is
    // ever edited at data number 0, where nothing is written.
    m_pageNo = std::max(1, m_pageNo - 1);
    Screen shown = show(screen);
    if (m_pages[static_cast<std::size_t>(m_pageNo)].SingleArea.isEmpty()) {
        // No page is kept here: what the screen still shows becomes a new page, its target emptied.
        shown.cell.TargetArea_from.clear();
        shown.table.TargetArea_from.clear();
        shown.table.TargetArea_to.clear();
    }
    return shown;
}

const QStringList& DefinitionWizard::dataNamesOf(const QString& dataForm) const
{
    const auto [names, unread] = m_dataNames.try_emplace(dataForm.toCaseFolded());
    if (unread && !dataForm.isEmpty() && m_lists.dataNames)
        names->second = m_lists.dataNames(dataForm);
    return names->second;
}

const QStringList& DefinitionWizard::nameChoicesOf(const ReportPage& page) const
{
    // The lists are asked under the spelling of their own items, as Finish writes the page.
    const QStringList& names = dataNamesOf(page.DataFrom);
    const QString dataForm = listSpelling(m_lists.dataForms, page.DataFrom);
    const QString dataName = page.DataName.isEmpty() ? page.DataName : listSpelling(names, page.DataName);
    const auto [choices, unread] = m_nameChoices.try_emplace({dataForm.toCaseFolded(), dataName.toCaseFolded()});
    if (unread) {
        choices->second = names;
        if (!dataForm.isEmpty() && m_lists.parameterItems)
            choices->second += m_lists.parameterItems(dataForm, dataName);
    }
    return choices->second;
}

std::optional<Refusal> DefinitionWizard::check(const ReportPage& page) const
{
    const bool single = page.isSingleCell();
    if (!single && !page.isTable())
        return Refusal{QStringLiteral("Please choose the data pattern of this data entry."), Focus::None};
    if (single && page.TargetArea_from.isEmpty())
        return Refusal{fillNecessaryInformation, Focus::Text2};
    if (!single && (page.TargetArea_from.isEmpty() || page.TargetArea_to.isEmpty()))
        return Refusal{fillNecessaryInformation, page.TargetArea_from.isEmpty() ? Focus::Text4 : Focus::Text7};

    const auto first = library::parseCellAddress(page.TargetArea_from);
    if (!first)
        return badReference(page.TargetArea_from, single ? Focus::Text2 : Focus::Text4);
    if (!single) {
        const auto last = library::parseCellAddress(page.TargetArea_to);
        if (!last)
            return badReference(page.TargetArea_to, Focus::Text7);
        if (page.x.none && !page.y.none && first->column != last->column)
            return Refusal{xAxisNotSame, Focus::None};
        if (page.y.none && !page.x.none && first->row != last->row)
            return Refusal{yAxisNotSame, Focus::None};
        const std::pair<const QString*, Focus> axisCells[] = {{&page.x.from, Focus::AxisFromX},
                                                              {&page.x.to, Focus::AxisToX},
                                                              {&page.y.from, Focus::AxisFromY},
                                                              {&page.y.to, Focus::AxisToY}};
        for (const auto& [reference, focus] : axisCells)
            if (!reference->isEmpty() && !library::parseCellAddress(*reference))
                return badReference(*reference, focus);
    }

    // A table without its worksheet is skipped at every run.
    if (!single && page.WorkSheet.isEmpty())
        return Refusal{selectWorksheetName, Focus::WorkSheet};
    if (!page.WorkSheet.isEmpty() && !listed(m_lists.sheetNames, page.WorkSheet))
        return Refusal{QStringLiteral("The worksheet \"%1\" is not a sheet of the report form. Please choose one "
                                      "from the list.")
                           .arg(page.WorkSheet),
                       Focus::WorkSheet};
    if (!page.DataFrom.isEmpty() && !listed(m_lists.dataForms, page.DataFrom))
        return Refusal{
            QStringLiteral("\"%1\" is not a registered data form. Please choose one from the list.").arg(page.DataFrom),
            Focus::DataFrom};
    if (!page.DataName.isEmpty()) {
        if (!listed(dataNamesOf(page.DataFrom), page.DataName))
            return Refusal{QStringLiteral("\"%1\" is not a data name of the data form \"%2\". Please choose one "
                                          "from the list.")
                               .arg(page.DataName, page.DataFrom),
                           Focus::DataName};
    }
    // An axis or a condition on a name that is no item of its list matches no row: every run would
    // fill the area with nothing and say nothing. An axis set to None uses no name (its box is locked).
    if (page.isTable()) {
        const std::pair<const AxisPage*, Focus> axes[] = {{&page.x, Focus::AxisNameX}, {&page.y, Focus::AxisNameY}};
        for (const auto& [axis, focus] : axes) {
            if (!axis->none && !axis->name.isEmpty() && !listed(nameChoicesOf(page), axis->name))
                return Refusal{QStringLiteral("The %1 axis name \"%2\" is not a data name or parameter item of the "
                                              "data form \"%3\". Please choose one from the list.")
                                   .arg(focus == Focus::AxisNameX ? QStringLiteral("X") : QStringLiteral("Y"),
                                        axis->name, page.DataFrom),
                               focus};
        }
        // The period of an axis set to None is locked and empty.
        const std::pair<const AxisPage*, Focus> periods[] = {{&page.x, Focus::AxisPeriodX},
                                                             {&page.y, Focus::AxisPeriodY}};
        for (const auto& [axis, focus] : periods) {
            if (!axis->none && !periodReadable(axis->period))
                return Refusal{
                    QStringLiteral("The %1 axis period \"%2\" is not a period. Please choose one from the list.")
                        .arg(focus == Focus::AxisPeriodX ? QStringLiteral("X") : QStringLiteral("Y"), axis->period),
                    focus};
        }
    }
    for (std::size_t k = 0; k < page.conditions.size(); ++k) {
        const ConditionTexts& row = page.conditions[k];
        if (!row.dataName.isEmpty() && !listed(nameChoicesOf(page), row.dataName))
            return Refusal{QStringLiteral("The name \"%1\" of condition row %2 is not a data name or parameter item "
                                          "of the data form \"%3\". Please choose one from the list.")
                               .arg(row.dataName, QString::number(k + 1), page.DataFrom),
                           Focus::ConditionName, static_cast<int>(k)};
        const ConditionRow stored{row.dataName, keywords::storedOperator(row.equation), row.value};
        if (std::optional<QString> problem = conditionRowProblem(stored))
            return Refusal{*problem, Focus::Conditions};
    }
    // A table's period that an axis period locks cannot be put right, so it holds no one.
    const bool dateQueryOpen = single || axisPeriodsLimitNothing(page);
    if (dateQueryOpen && !periodReadable(page.DateQuery_Period))
        return Refusal{QStringLiteral("The text \"%1\" of the period is not a period. Please choose one from the "
                                      "list.")
                           .arg(page.DateQuery_Period),
                       Focus::DateQueryPeriod};
    // A period on a name that is no item of its list matches no row either, on every run where the
    // period limits anything. Its list offers the data names; a parameter item, typed, limits that
    // parameter's column and is taken too.
    const bool periodUsed = dateQueryOpen && !limitsNothing(page.DateQuery_Period);
    if (periodUsed && !page.DateQuery_Data.isEmpty() && !listed(nameChoicesOf(page), page.DateQuery_Data))
        return Refusal{QStringLiteral("The name \"%1\" of the period is not a data name or parameter item of the "
                                      "data form \"%2\". Please choose one from the list.")
                           .arg(page.DateQuery_Data, page.DataFrom),
                       Focus::DateQueryData};
    return std::nullopt;
}

} // namespace reporter
