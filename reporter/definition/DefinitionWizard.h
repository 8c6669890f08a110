#pragma once
// The pages of a report definition wizard without a window: the page store (data numbers 1 to
// 1000), the screen's two frames, what the option buttons do to the other controls, moving between
// pages with the checks of "Next  >>", taking in the page shown at Finish, and removing a page in
// the edit wizard. The window copies its controls into a Screen, calls a step and shows the Screen
// the step returns.
#include "reporter/definition/ReportPage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace reporter {

// What the two frames of the wizard show. Each frame is kept as a page: the single-cell frame uses
// the fields of a single-cell page, the table frame those of a table page. In the table frame an
// axis sort of 0 means no sort option selected and an empty FillDirection no fill order selected.
struct Screen {
    QString kind = keywords::singleCell; // Option1 "S" or Option2 "A"
    ReportPage cell;
    ReportPage table;
    friend bool operator==(const Screen&, const Screen&) = default;
};

enum class Axis { X, Y };
enum class AxisRole { Read, Refer, None };

// Where a refusal puts the user.
enum class Focus {
    None,
    Text2,           // the single cell's target
    Text4,           // the area's first cell
    Text7,           // the area's last cell
    AxisFromX,       // Text5(0)
    AxisToX,         // Text6(0)
    AxisFromY,       // Text5(1)
    AxisToY,         // Text6(1)
    WorkSheet,       // Combo9 or Combo10
    DataFrom,        // Combo1 or Combo11
    DataName,        // Combo2 or Combo12
    AxisNameX,       // Combo13
    AxisNameY,       // Combo14
    AxisPeriodX,     // Combo15
    AxisPeriodY,     // Combo16
    Conditions,      // the "Query" tab
    ConditionName,   // the name box of condition row `Refusal::row` on the "Query" tab
    DateQueryData,   // Combo21 or Combo17, the name of the period, on the "Query" tab
    DateQueryPeriod, // Combo22 or Combo18, the period itself, on the "Query" tab
};

struct Refusal {
    QString message;
    Focus focus = Focus::None;
    int row = 0; // the condition row (0 to 6) of a ConditionName refusal
};

// The lists that a page's texts are checked against: typed text that names no item is refused.
struct PageLists {
    QStringList sheetNames;
    QStringList dataForms;
    // The data names of a data form named as in dataForms.
    std::function<QStringList(const QString& dataForm)> dataNames;
    // The parameter items of one data name of that data form ("-Parameter_X1-Region").
    std::function<QStringList(const QString& dataForm, const QString& dataName)> parameterItems;
};

class DefinitionWizard {
public:
    static constexpr int maxPages = 1000;

    static const QString fillNecessaryInformation;
    static const QString xAxisNotSame;
    static const QString yAxisNotSame;
    static const QString selectWorksheetName;
    static const QString tooManyPages;

    // The option handlers: what choosing an axis role does to the table frame. Read and Refer
    // clear the fill order and put "NA" in a blank period; None empties the axis's name, cells and period, and when the
    // other axis is None too preselects "Down then Right".
    static void chooseAxisRole(Screen& screen, Axis axis, AxisRole role);
    // The controls of an axis (name, cells, period) take input unless its role is None.
    static bool axisEnabled(const Screen& screen, Axis axis);
    static bool sortEnabled(const Screen& screen, Axis axis); // its role is Read
    static bool fillOrderVisible(const Screen& screen);       // both roles None
    // The date query of the table frame takes input while both axis periods are "NA" or empty.
    static bool dateQueryEnabled(const Screen& screen);

    explicit DefinitionWizard(PageLists lists);

    // A new report: every page empty, data number 1, the opening screen.
    Screen open();
    // The edit wizard: the stored pages as pages 1 to N, data number 1 shown from page 1.
    Screen openWith(const std::vector<ReportPage>& pages);
    static Screen openingScreen();

    // Whether closing now would lose what was entered: the kept pages, with the page shown taken in
    // as Finish takes it, differ from those the wizard opened with.
    bool wouldDrop(const Screen& screen) const;

    // "<<  Prev": keeps the page shown when its target is filled, then shows the page before.
    Screen prev(const Screen& screen);

    // "Next  >>": the checks, then the page is kept and the next shown (a new page is a copy of the
    // page left, its target emptied).
    struct Step {
        std::optional<Refusal> refusal;
        Screen screen;
    };
    Step next(const Screen& screen);

    // "Finish": checks the page shown when its target is filled, takes it in, then checks every kept
    // page. A refusal leaves the wizard on the page at fault (shown in the returned screen);
    // otherwise pages 1 to the highest data number are returned in `pages`.
    struct Finish {
        std::optional<Refusal> refusal;
        Screen screen;
        std::vector<ReportPage> pages;
    };
    Finish finish(const Screen& screen);

    // "Delete this data" of the edit wizard: removes the page shown from the store, moving the pages
    // above it down, and shows the page below (data number 1 when the first page went).
    Screen deleteCurrent(const Screen& screen);

    // Why a page cannot be kept, or nothing. The checks of "Next  >>" in their order, then the
    // cell references, a table's worksheet, the names against their lists, the axis periods, the
    // condition rows and the period with its name. A period text is taken when the report engine
    // reads it as a period.
    std::optional<Refusal> check(const ReportPage& page) const;

    int pageNo() const { return m_pageNo; }
    int pageCount() const { return m_pageCount; }
    const ReportPage& page(int dataNo) const { return m_pages.at(static_cast<std::size_t>(dataNo)); }
    const PageLists& lists() const { return m_lists; }

private:
    static ReportPage saved(const Screen& screen, const ReportPage& before);
    static bool targetFilled(const Screen& screen);
    void save(const Screen& screen);
    Screen show(Screen screen) const;
    // The data names of a data form, read from the catalogue once per step (see m_dataNames).
    const QStringList& dataNamesOf(const QString& dataForm) const;
    // What an axis name, a condition row's name or the period's name is chosen from: the data names
    // of the page's data form, then the parameter items of its data name. Read once per step as well.
    const QStringList& nameChoicesOf(const ReportPage& page) const;

    PageLists m_lists;
    // The data names of each data form met by one step's checks: a Finish checks up to 1000 pages.
    mutable std::map<QString, QStringList> m_dataNames;
    mutable std::map<std::pair<QString, QString>, QStringList> m_nameChoices;
    std::vector<ReportPage> m_pages = std::vector<ReportPage>(maxPages + 1); // 0 is never written
    std::vector<ReportPage> m_opened; // pages 1 to N as the wizard opened with them
    int m_pageNo = 1;
    int m_pageCount = 0;
};

} // namespace reporter
