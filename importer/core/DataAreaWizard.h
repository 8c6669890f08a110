#pragma once
// The pages of the data-area wizard without a window: one page of 22 texts per Data No., the
// navigation between pages with its checks, and the pages that Finish writes. The window
// (FormRegNewD) copies its boxes into a PageTexts, calls a step and shows what the step returns.
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace encoder {

// The 22 texts of one page, in the order of the [DataArea] fields that receive them: the data
// name, the worksheet, the data block's first and last cell, then per parameter number k (0..2)
// the X parameter's name, first and last label cell followed by the Y parameter's.
using PageTexts = std::array<QString, 22>;

namespace page_field {
inline constexpr int DataName = 0;
inline constexpr int Worksheet = 1;
inline constexpr int AreaFrom = 2;
inline constexpr int AreaTo = 3;
// `part` is 0 for the name, 1 for the first label cell, 2 for the last label cell.
constexpr int x(int k, int part)
{
    return 4 + 6 * k + part;
}
constexpr int y(int k, int part)
{
    return 7 + 6 * k + part;
}
} // namespace page_field

// What the window shows after a step.
struct WizardView {
    int dataNo = 1;
    PageTexts texts;
    bool prevEnabled = false;
    bool nextEnabled = true;
};

class DataAreaWizard {
public:
    // The page table holds Data No. 1 to 100; Next is disabled on the last page, so no page beyond
    // the table can be reached.
    static constexpr int pageCount = 100;
    static const QString selectWorksheet;     // the Worksheet box's text before a sheet is chosen
    static const QString fillRequiredFields;  // Next on a page without a data name or first cell
    static const QString selectWorksheetName; // Next while no worksheet is chosen

    // Opening: every page emptied, Data No. 1, the Worksheet box reading "Select WorkSheet".
    WizardView open();

    // Prev: keeps the page only when it has a data name and a first cell, then shows the page
    // before.
    WizardView prev(const PageTexts& boxes);

    // Next: refuses a page without a data name or first cell, or without a chosen worksheet, or
    // with a reference past the last row that an import can use (see refusedReference), with the
    // message to show; otherwise keeps the page and shows the next one (a new page keeps the
    // worksheet of the page before).
    struct NextStep {
        std::optional<QString> refusal;
        WizardView view;
        int refusedBox = -1; // the page_field whose box takes the focus again; -1 for none
    };
    NextStep next(const PageTexts& boxes);

    // A cell reference on the page (of the data block or a label block) whose row lies past the
    // last row that an import can use, so that every import of the data form would fail: the
    // message that says the limit, and the box. Prev and Finish refuse such a page too.
    struct Refusal {
        QString message;
        int box = -1; // a page_field index
    };
    static std::optional<Refusal> refusedReference(const PageTexts& boxes);

    // Finish: keeps the page as it is (no checks) and returns pages 1 to the highest page to
    // write. A page shown without a data name does not count unless a later page was kept. The page
    // shown stays, so a Finish that is given up leaves the wizard where it was.
    std::vector<PageTexts> pagesToWrite(const PageTexts& boxes);

    // Whether a close now would drop what was entered: a page kept, or a text typed on the page shown
    // (the worksheet chosen alone counts for nothing).
    bool holdsEntries(const PageTexts& boxes) const;

    int dataNo() const { return m_dataNo; }
    int maxDataNo() const { return m_maxDataNo; }
    const PageTexts& page(int dataNo) const; // 1 .. pageCount

private:
    void save(const PageTexts& boxes);
    WizardView show() const;

    std::array<PageTexts, pageCount> m_pages;
    int m_dataNo = 1;    // the Data No. of the page shown
    int m_maxDataNo = 0; // the highest Data No. kept so far
};

} // namespace encoder
