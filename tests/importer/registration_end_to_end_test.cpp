// A data form registered through the registration window and the wizard, then a filled-in copy of
// it imported: the values land in the datafile that Finish made, each with its labels.
#include "importer/FormRegNew.h"
#include "importer/FormRegNewD.h"
#include "importer/WorkbookImport.h"
#include "library/Datafile.h"
#include "platform/db/Database.h"
#include "tests/importer/registration_support.h"
#include "tests/support/QtApplicationForTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace encoder {
namespace {

void runEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void type(QWidget* window, const char* box, const QString& text)
{
    window->findChild<QLineEdit*>(box)->setText(text);
}

TEST(RegistrationEndToEnd, AFormRegisteredThroughTheWindowsTakesTheValuesOfAFilledInCopy)
{
    testing::TestLibrary library;
    testing::TestServices test(library.settings());
    Module1 module;
    module.strDataLocation = library.location;

    QPointer<FormRegNew> window = new FormRegNew(module, test.services);
    window->show();
    test.dialogs.answerFile(library.userWorkbook("Sales.xlsx"));
    QTest::mouseClick(window->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    runEvents();
    FormRegNewD* wizard = window->findChild<FormRegNewD*>("FormRegNewD");
    ASSERT_NE(wizard, nullptr);
    type(wizard, "Text1", "Sales");
    wizard->findChild<QComboBox*>("Combo1")->setCurrentIndex(0); // "Input", chosen from the list
    type(wizard, "Text2", "B2");
    type(wizard, "Text3", "D3");
    type(wizard, "Text4_0", "Month");
    type(wizard, "Text5_0", "B1");
    type(wizard, "Text6_0", "D1");
    type(wizard, "Text7_0", "Region");
    type(wizard, "Text8_0", "A2");
    type(wizard, "Text9_0", "A3");
    QTest::mouseClick(wizard->findChild<QPushButton*>("Command3"), Qt::LeftButton);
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
