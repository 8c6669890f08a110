// The wizard's Finish and its close without Finish, on a data library of the test's own: the
// [DataArea] rows, the datafile with its replace question, and the registration taken back.
#include "importer/core/DataFormRegistration.h"
#include "library/Datafile.h"
#include "platform/db/Database.h"
#include "tests/importer/core/registration_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace encoder {
namespace {

using testing::page;
using testing::TestLibrary;
using testing::TestServices;
using Finish = DataFormRegistration::FinishResult;
using platform::Answer;

library::DataArea area(std::int64_t formId, std::int64_t dataNo, const QString& name, const QString& worksheet,
                       const QString& from, const QString& to = {})
{
    const auto text = [](const QString& value) { return value.isEmpty() ? std::nullopt : std::optional(value); };
    library::DataArea row;
    row.formId = formId;
    row.dataNo = dataNo;
    row.dataName = text(name);
    row.dataAreaWs = text(worksheet);
    row.dataAreaFrom = text(from);
    row.dataAreaTo = text(to);
    return row;
}

class WizardFinish : public ::testing::Test {
protected:
    WizardFinish() : registration(m_library.location, m_test.services)
    {
        formId = m_library.catalogue().addRegistration("Sales.xlsx", m_test.clock.now());
    }

    library::Datafile datafile() const { return library::Datafile(m_library.location, "Sales.xlsx"); }
    // A datafile that holds one import, so that a replaced one shows.
    void datafileWithOneImport()
    {
        datafile().createFromTemplate(QStringLiteral(TABULARIX_RESOURCE_DIR));
        library::DatafileImport import(datafile().file(), m_test.clock.now());
        library::DataCellRecord cell;
        cell.formId = formId;
        cell.dataNo = 1;
        cell.dataName = "Sales";
        cell.data = "10";
        import.addCell(cell);
        import.commit();
    }
    std::vector<library::DataArea> dataAreas() const { return m_library.catalogue().dataAreas(formId); }
    ScriptedDialogsForTest& dialogs() { return m_test.dialogs; }

    TestLibrary m_library;
    TestServices m_test;
    DataFormRegistration registration;
    std::int64_t formId = 0;
};

TEST_F(WizardFinish, WritesOneRowPerPageWithEmptyBoxesLeftNull)
{
    PageTexts first = page("Sales", "Input", "B2", "D3");
    first[page_field::x(0, 0)] = "Month";
    first[page_field::x(0, 1)] = "B1";
    first[page_field::x(0, 2)] = "D1";
    first[page_field::y(0, 0)] = "Region";
    first[page_field::y(0, 1)] = "A2";
    first[page_field::y(2, 0)] = "Third Y";
    first[page_field::y(2, 1)] = "H2";
    const PageTexts second = page(" Total ", "Summary", "b9");

    EXPECT_EQ(registration.finish("Sales.xlsx", {first, second}), Finish::Finished);

    library::DataArea expectedFirst = area(formId, 1, "Sales", "Input", "B2", "D3");
    expectedFirst.parameter(library::Parameter::X1) = {"Month", "B1", "D1"};
    expectedFirst.parameter(library::Parameter::Y1) = {"Region", "A2", std::nullopt};
    expectedFirst.parameter(library::Parameter::Y3) = {"Third Y", "H2", std::nullopt};
    // Texts are stored as typed: not trimmed, not upper-cased.
    const std::vector<library::DataArea> expected{expectedFirst, area(formId, 2, " Total ", "Summary", "b9")};
    EXPECT_EQ(dataAreas(), expected);
    EXPECT_TRUE(datafile().exists());
    EXPECT_TRUE(datafile().imports().empty());
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(WizardFinish, WithoutPagesKeepsTheFormRegisteredAndStillMakesItsDatafile)
{
    EXPECT_EQ(registration.finish("Sales.xlsx", {}), Finish::Finished);
    EXPECT_TRUE(dataAreas().empty());
    EXPECT_EQ(m_library.catalogue().countRegistrations("Sales.xlsx"), 1);
    EXPECT_TRUE(datafile().exists());
}

TEST_F(WizardFinish, ReplacesAnExistingDatafileWithABlankOneWhenTheUserSaysYes)
{
    datafileWithOneImport();
    dialogs().answer(Answer::Yes);
    EXPECT_EQ(registration.finish("Sales.xlsx", {page("Sales", "Input", "B2")}), Finish::Finished);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "There is a datafile in \\Database folder already. Replace by new blank database file?");
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(datafile().imports().empty());
    EXPECT_EQ(dataAreas().size(), 1u);
}

TEST_F(WizardFinish, KeepingTheExistingDatafileGivesUpAndALaterFinishWritesEachAreaOnce)
{
    datafileWithOneImport();
    const std::vector<PageTexts> pages{page("Sales", "Input", "B2"), page("Cost", "Input", "B5")};
    dialogs().answer(Answer::No);
    EXPECT_EQ(registration.finish("Sales.xlsx", pages), Finish::GivenUp);
    EXPECT_TRUE(dataAreas().empty());
    EXPECT_EQ(datafile().imports().size(), 1u);

    dialogs().answer(Answer::Yes);
    EXPECT_EQ(registration.finish("Sales.xlsx", pages), Finish::Finished);
    EXPECT_EQ(dataAreas().size(), 2u);
}

TEST_F(WizardFinish, ARowThatFailsLeavesNoRowOfTheFinishBehind)
{
    {
        platform::Database db(library::toPath(m_library.paths().formsCatalogue()));
        db.exec("CREATE TRIGGER refuse_third BEFORE INSERT ON [DataArea] WHEN NEW.[DataNo] = 3 "
                "BEGIN SELECT RAISE(ABORT, 'third data area refused'); END;");
    }
    const std::vector<PageTexts> pages{page("A", "Input", "B2"), page("B", "Input", "C2"), page("C", "Input", "D2")};
    dialogs().answer(Answer::Ok);
    EXPECT_EQ(registration.finish("Sales.xlsx", pages), Finish::Failed);
    EXPECT_TRUE(dataAreas().empty());
    EXPECT_FALSE(datafile().exists());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The data areas of Sales.xlsx could not be written: "))
        << dialogs().shown()[0].text.toStdString();
    EXPECT_TRUE(dialogs().shown()[0].text.contains("third data area refused"));
    EXPECT_TRUE(dialogs().shown()[0].text.endsWith("The catalogue was left as it was."));
}

TEST_F(WizardFinish, ADatafileThatCannotBeMadeTakesTheNewRowsBackAndSaysSo)
{
    QDir(m_library.paths().databaseFolder()).removeRecursively();
    dialogs().answer(Answer::Ok);
    EXPECT_EQ(registration.finish("Sales.xlsx", {page("Sales", "Input", "B2")}), Finish::Failed);
    EXPECT_TRUE(dataAreas().empty());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The datafile of Sales.xlsx could not be made: "));
    EXPECT_TRUE(dialogs().shown()[0].text.endsWith("The data areas were not registered."));
}

TEST_F(WizardFinish, ARegistrationRemovedMeanwhileFailsWithoutWriting)
{
    m_library.catalogue().removeRegistration(formId);
    dialogs().answer(Answer::Ok);
    EXPECT_EQ(registration.finish("Sales.xlsx", {page("Sales", "Input", "B2")}), Finish::Failed);
    EXPECT_TRUE(dataAreas().empty());
    EXPECT_FALSE(datafile().exists());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.contains("holds no registration of it any more"));
}

TEST_F(WizardFinish, FindsTheRegistrationWithoutRegardToCase)
{
    EXPECT_EQ(registration.finish("SALES.XLSX", {page("Sales", "Input", "B2")}), Finish::Finished);
    EXPECT_EQ(dataAreas().size(), 1u);
}

TEST_F(WizardFinish, TakingBackRemovesTheRegistrationAndItsAreasButKeepsTheFiles)
{
    datafileWithOneImport();
    QFile::copy(testing::fixture("Sales.xlsx"), m_library.paths().formCopy("Sales.xlsx"));
    m_library.catalogue().addDataAreas({area(formId, 1, "Sales", "Input", "B2")});

    EXPECT_TRUE(registration.takeBack("Sales.xlsx"));
    EXPECT_EQ(m_library.catalogue().countRegistrations("Sales.xlsx"), 0);
    EXPECT_TRUE(dataAreas().empty());
    EXPECT_TRUE(QFile::exists(m_library.paths().formCopy("Sales.xlsx")));
    EXPECT_EQ(datafile().imports().size(), 1u);
}

TEST_F(WizardFinish, TakingBackWhatIsNotRegisteredChangesNothing)
{
    EXPECT_TRUE(registration.takeBack("Other.xlsx"));
    EXPECT_EQ(m_library.catalogue().countRegistrations("Sales.xlsx"), 1);
}

TEST_F(WizardFinish, ATakeBackThatFailsSaysSo)
{
    QFile::remove(m_library.paths().formsCatalogue());
    dialogs().answer(Answer::Ok);
    EXPECT_FALSE(registration.takeBack("Sales.xlsx"));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The registration of Sales.xlsx could not be taken back: "));
    EXPECT_FALSE(QFile::exists(m_library.paths().formsCatalogue()));
}

} // namespace
} // namespace encoder
