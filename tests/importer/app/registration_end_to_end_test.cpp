// A data form registered through the registration window and the wizard, then a filled-in copy of
// it imported: the values land in the datafile that Finish made, each with its labels.
#include "importer/app/FormRegNew.h"
#include "importer/app/FormRegNewD.h"
#include "importer/core/WorkbookImport.h"
#include "library/Datafile.h"
#include "platform/db/Database.h"
#include "tests/importer/core/registration_support.h"
#include "tests/support/QtApplicationForTest.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace encoder {
namespace {

TEST(RegistrationEndToEnd, AFormRegisteredThroughTheWindowsTakesTheValuesOfAFilledInCopy)
{
    testing::TestLibrary library;
    testing::TestServices test;
    Module1 module;
    module.strDataLocation = library.location;

    QPointer<FormRegNew> window = new FormRegNew(module, test.services);
    window->show();
    test.dialogs.answerFile(library.userWorkbook("Sales.xlsx"));
    click(window, "Command1");
    runEvents();
    FormRegNewD* wizard = window->findChild<FormRegNewD*>("FormRegNewD");
    ASSERT_NE(wizard, nullptr);
    testing::fillWizardPage(wizard, "Sales", "Input", "B2", "D3");
    testing::fillWizardLabel(wizard, testing::LabelAxis::X, "Month", "B1", "D1");
    testing::fillWizardLabel(wizard, testing::LabelAxis::Y, "Region", "A2", "A3");
    click(wizard, "Command3");
    runEvents();
    ASSERT_EQ(window, nullptr);
    ASSERT_TRUE(module.handshake.blnRegFinished);

    // The user's filled-in copy has the form's file name and lies in a folder of its own.
    const QString filled = library.userWorkbook("filled/Sales.xlsx", "filled");
    WorkbookImport import(module.strDataLocation, test.dialogs);
    ASSERT_TRUE(import.RWData(filled, "Sales.xlsx", test.clock.now()));

    const library::Datafile datafile(library.location, "Sales.xlsx");
    platform::Database db(datafile.file(), platform::Database::Mode::ReadOnly);
    auto rows = db.prepare("SELECT [DataName], [Data], [Parameter_X1], [Parameter_Y1] FROM [Data]");
    std::set<std::tuple<std::string, std::string, std::string, std::string>> found;
    while (rows.step())
        found.insert({rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
    const std::set<std::tuple<std::string, std::string, std::string, std::string>> expected{
        {"Sales", "10", "Jan", "North"}, {"Sales", "40", "Jan", "South"}, {"Sales", "20", "Feb", "North"},
        {"Sales", "30", "Mar", "North"}, {"Sales", "60", "Mar", "South"},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(datafile.imports().size(), 1u);
    EXPECT_TRUE(test.dialogs.allAnswered());
    EXPECT_EQ(test.dialogs.shown().size(), 1u); // only the file-open dialog
}

} // namespace
} // namespace encoder
