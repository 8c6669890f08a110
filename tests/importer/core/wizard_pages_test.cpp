// The data-area wizard's pages without a window: navigation, its checks, what each page keeps and
// which pages Finish writes.
#include "importer/core/DataAreaWizard.h"
#include "tests/importer/core/importer_support.h"

#include <gtest/gtest.h>

namespace encoder {
namespace {

using testing::page;

PageTexts emptyPage(const QString& worksheet)
{
    return page({}, worksheet, {});
}

TEST(WizardPages, OpeningShowsAnEmptyFirstPageWaitingForAWorksheet)
{
    DataAreaWizard wizard;
    const WizardView view = wizard.open();
    EXPECT_EQ(view.dataNo, 1);
    EXPECT_EQ(view.texts, emptyPage("Select WorkSheet"));
    EXPECT_FALSE(view.prevEnabled);
    EXPECT_TRUE(view.nextEnabled);
}

TEST(WizardPages, NextRefusesAnIncompletePageAndKeepsNothing)
{
    struct Case {
        const char* name;
        PageTexts boxes;
        QString message;
    };
    const Case cases[] = {
        {"no data name", page("", "Input", "B2"), "Please fill required fields."},
        {"no first cell", page("Sales", "Input", ""), "Please fill required fields."},
        {"only a last cell", page("", "Input", "", "D3"), "Please fill required fields."},
        {"no worksheet chosen", page("Sales", "Select WorkSheet", "B2"), "Please select WorkSheet name"},
        // The worksheet test is exact: any other text, even an empty one, is taken as a name.
        {"worksheet in other case", page("Sales", "select worksheet", "B2"), ""},
        {"empty worksheet", page("Sales", "", "B2"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataAreaWizard wizard;
        wizard.open();
        const DataAreaWizard::NextStep step = wizard.next(c.boxes);
        EXPECT_EQ(step.refusal.value_or(""), c.message);
        EXPECT_EQ(wizard.dataNo(), c.message.isEmpty() ? 2 : 1);
        EXPECT_EQ(wizard.maxDataNo(), c.message.isEmpty() ? 1 : 0);
    }
}

TEST(WizardPages, AReferencePastTheImportsLastRowIsRefusedSayingTheLimit)
{
    const auto with = [](int box, const char* text) {
        PageTexts boxes = page("Sales", "Input", "B2", "K10");
        boxes[static_cast<std::size_t>(box)] = text;
        return boxes;
    };
    const struct {
        const char* name;
        PageTexts boxes;
        int box; // -1: the page is taken
        const char* message;
    } cases[] = {
        {"the data block's last cell", with(page_field::AreaTo, "K100001"), page_field::AreaTo,
         "Data Area to \"K100001\" lies past row 32767: data areas and their labels can use rows 1 to 32767 only."},
        {"a range typed as the first cell", with(page_field::AreaFrom, "B2:K100001"), page_field::AreaFrom,
         "Data Area from \"B2:K100001\" lies past row 32767: data areas and their labels can use rows 1 to 32767 "
         "only."},
        {"the first cell of the third Y parameter", with(page_field::y(2, 1), "a32768"), page_field::y(2, 1),
         "Y Parameter3 from \"a32768\" lies past row 32767: data areas and their labels can use rows 1 to 32767 "
         "only."},
        {"the last cell of the second X parameter", with(page_field::x(1, 2), "$C$40000"), page_field::x(1, 2),
         "X Parameter2 to \"$C$40000\" lies past row 32767: data areas and their labels can use rows 1 to 32767 "
         "only."},
        {"the last row itself", with(page_field::AreaTo, "K32767"), -1, ""},
        {"a parameter's name is no reference", with(page_field::x(0, 0), "Q40000"), -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataAreaWizard wizard;
        wizard.open();
        const auto refused = DataAreaWizard::refusedReference(c.boxes);
        EXPECT_EQ(refused ? refused->box : -1, c.box);
        const DataAreaWizard::NextStep step = wizard.next(c.boxes);
        EXPECT_EQ(step.refusal.value_or(""), c.message);
        EXPECT_EQ(step.refusedBox, c.box);
        EXPECT_EQ(wizard.maxDataNo(), c.box < 0 ? 1 : 0); // a refused page is not kept
    }
}

TEST(WizardPages, NextToANewPageEmptiesTheBoxesButKeepsTheWorksheet)
{
    DataAreaWizard wizard;
    wizard.open();
    PageTexts first = page("Sales", "Input", "B2", "D3");
    first[page_field::x(0, 0)] = "Month";
    first[page_field::y(2, 1)] = "A2";
    const DataAreaWizard::NextStep step = wizard.next(first);
    ASSERT_FALSE(step.refusal);
    EXPECT_EQ(step.view.dataNo, 2);
    EXPECT_EQ(step.view.texts, emptyPage("Input"));
    EXPECT_TRUE(step.view.prevEnabled);
    EXPECT_EQ(wizard.page(1), first);
}

TEST(WizardPages, PrevAndNextShowThePagesAsKept)
{
    DataAreaWizard wizard;
    wizard.open();
    const PageTexts a = page("A", "Input", "B2");
    const PageTexts b = page("B", "Summary", "C3", "C9");
    const PageTexts c = page("C", "Notes", "D4");
    wizard.next(a);
    wizard.next(b);
    WizardView view = wizard.prev(c);
    EXPECT_EQ(view.dataNo, 2);
    EXPECT_EQ(view.texts, b);
    view = wizard.prev(b);
    EXPECT_EQ(view.dataNo, 1);
    EXPECT_EQ(view.texts, a);
    EXPECT_FALSE(view.prevEnabled);
    view = wizard.next(a).view;
    EXPECT_EQ(view.texts, b);
    view = wizard.next(b).view;
    EXPECT_EQ(view.dataNo, 3);
    EXPECT_EQ(view.texts, c);
    EXPECT_EQ(wizard.maxDataNo(), 3);
}

TEST(WizardPages, PrevDropsAnIncompletePageAndKeepsWhatWasThere)
{
    DataAreaWizard wizard;
    wizard.open();
    const PageTexts a = page("A", "Input", "B2");
    const PageTexts b = page("B", "Input", "C2");
    wizard.next(a);
    wizard.next(b);
    wizard.prev(page("C", "Input", ""));  // page 3 never kept
    wizard.prev(page("", "Input", "C2")); // page 2 edited into an incomplete page: the edit is dropped
    EXPECT_EQ(wizard.page(2), b);
    EXPECT_EQ(wizard.maxDataNo(), 2);
    const WizardView third = wizard.next(wizard.next(a).view.texts).view;
    EXPECT_EQ(third.dataNo, 3);
    EXPECT_EQ(third.texts, emptyPage("Input"));
}

TEST(WizardPages, NextIsDisabledOnTheLastPageOfTheTable)
{
    DataAreaWizard wizard;
    wizard.open();
    WizardView view;
    for (int n = 1; n < DataAreaWizard::pageCount; ++n)
        view = wizard.next(page(QString("D%1").arg(n), "Input", "A1")).view;
    EXPECT_EQ(view.dataNo, 100);
    EXPECT_FALSE(view.nextEnabled);
    EXPECT_EQ(wizard.pagesToWrite(page("D100", "Input", "A1")).size(), 100u);
}

TEST(WizardPages, FinishWritesTheKeptPagesAndThePageShownWhenItHasAName)
{
    const PageTexts a = page("A", "Input", "B2");
    const PageTexts b = page("B", "Input", "C2");
    const PageTexts c = page("C", "Input", "D2");
    struct Case {
        const char* name;
        std::vector<PageTexts> nextPages; // pages left with Next before Finish
        PageTexts shown;                  // the boxes when Finish is pressed
        std::vector<PageTexts> written;
    };
    const Case cases[] = {
        {"an empty new page after three kept pages", {a, b, c}, emptyPage("Input"), {a, b, c}},
        {"an empty first page", {}, emptyPage("Select WorkSheet"), {}},
        {"a name without a data area", {}, page("A", "Input", ""), {page("A", "Input", "")}},
        {"no worksheet chosen", {}, page("A", "Select WorkSheet", "B2"), {page("A", "Select WorkSheet", "B2")}},
        {"a new page with a name", {a, b}, c, {a, b, c}},
        {"a new page with only an area", {a}, page("", "Input", "C2"), {a}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DataAreaWizard wizard;
        wizard.open();
        for (const PageTexts& texts : test.nextPages)
            ASSERT_FALSE(wizard.next(texts).refusal);
        const std::vector<PageTexts> written = wizard.pagesToWrite(test.shown);
        EXPECT_EQ(written, test.written);
    }
}

TEST(WizardPages, FinishOnAnEarlierPageWhoseNameWasEmptiedWritesItWithoutAName)
{
    DataAreaWizard wizard;
    wizard.open();
    wizard.next(page("A", "Input", "B2"));
    wizard.next(page("B", "Input", "C2"));
    wizard.next(page("C", "Input", "D2"));
    wizard.prev(emptyPage("Input"));
    wizard.prev(page("C", "Input", "D2"));
    const std::vector<PageTexts> written = wizard.pagesToWrite(page("", "Input", "C2"));
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], page("", "Input", "C2"));
    EXPECT_EQ(written[2], page("C", "Input", "D2"));
}

TEST(WizardPages, AFinishGivenUpStaysOnThePageShownAndWritesEachPageOnceLater)
{
    DataAreaWizard wizard;
    wizard.open();
    wizard.next(page("A", "Input", "B2"));
    const PageTexts b = page("B", "Input", "C2");
    EXPECT_EQ(wizard.pagesToWrite(b).size(), 2u);
    EXPECT_EQ(wizard.dataNo(), 2);
    EXPECT_EQ(wizard.pagesToWrite(b).size(), 2u);
}

TEST(WizardPages, OpeningAgainStartsBlankAfterAnEarlierWizard)
{
    DataAreaWizard wizard;
    wizard.open();
    wizard.next(page("A", "Input", "B2"));
    wizard.next(page("B", "Input", "C2"));
    const WizardView view = wizard.open();
    EXPECT_EQ(view.dataNo, 1);
    EXPECT_EQ(wizard.maxDataNo(), 0);
    EXPECT_EQ(wizard.page(1), PageTexts{});
    EXPECT_TRUE(wizard.pagesToWrite(emptyPage("Select WorkSheet")).empty());
}

} // namespace
} // namespace encoder
