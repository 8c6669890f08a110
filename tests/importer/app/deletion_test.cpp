// The deletion of one import: the logic's lists and deletion, and the window Form2 with its lists,
// its question and its captions.
#include "importer/app/Form2.h"
#include "importer/core/ImportDeletion.h"
#include "tests/importer/core/ways_in_support.h"
#include "tests/support/WindowActions.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace encoder {
namespace {

using testing::EncoderWorld;
using testing::TestServices;

// A library whose data forms hold imports made as the import makes them: a record, its cells and
// its archive copy.
class DeletionTest : public ::testing::Test {
protected:
    DeletionTest()
    {
        world.registerForm(EncoderWorld::sales);
        world.registerForm(EncoderWorld::costs);
        module.strDataLocation = world.location;
    }

    std::int64_t addImport(const QString& fileName, const QDateTime& at)
    {
        library::DatafileImport import = library::Datafile(world.location, fileName).beginImport(at);
        for (const char* value : {"1", "2"}) {
            library::DataCellRecord cell;
            cell.dataNo = 1;
            cell.dataName = "Amount";
            cell.data = value;
            import.addCell(cell);
        }
        import.commit();
        QDir().mkpath(world.paths().archiveFolder(fileName));
        writeFile(world.paths().archiveCopy(fileName, at), "workbook");
        return import.regId();
    }

    std::vector<std::int64_t> cellRegIds(const QString& fileName) const
    {
        std::vector<std::int64_t> ids;
        for (const testing::StoredCell& cell : world.cells(fileName))
            ids.push_back(cell.regId);
        return ids;
    }

    static QDateTime at(int hour, int minute) { return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, 7)); }

    EncoderWorld world;
    TestServices test;
    Module1 module;
};

TEST_F(DeletionTest, ListsTheDataFormsByNameLeavingOutARowWithoutOne)
{
    world.registerForm("apples.xlsx");
    library::FormsCatalogue(world.location).addRegistration("", at(8, 0));

    EXPECT_EQ(ImportDeletion(world.location).dataForms(), QStringList({"apples.xlsx", "Costs.xlsm", "Sales.xlsx"}));
}

TEST_F(DeletionTest, DeletesTheRecordsAndTheArchiveCopyOfOneImportOnly)
{
    const std::int64_t kept = addImport(EncoderWorld::sales, at(9, 0));
    const std::int64_t gone = addImport(EncoderWorld::sales, at(10, 0));
    const ImportDeletion deletion(world.location);

    deletion.deleteImport(EncoderWorld::sales, {gone, "2024/03/05 10:00:07"});

    EXPECT_EQ(deletion.imports(EncoderWorld::sales),
              (std::vector<library::ImportRecord>{{kept, "2024/03/05 09:00:07"}}));
    EXPECT_EQ(cellRegIds(EncoderWorld::sales), (std::vector<std::int64_t>{kept, kept}));
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales), QStringList{"(2024-03-05_09-00-07)Sales.xlsx"});
}

TEST_F(DeletionTest, DeletesTheRecordsWhenTheArchiveCopyIsGone)
{
    const std::int64_t regId = addImport(EncoderWorld::sales, at(9, 0));
    QFile::remove(world.paths().archiveCopy(EncoderWorld::sales, at(9, 0)));
    const ImportDeletion deletion(world.location);

    deletion.deleteImport(EncoderWorld::sales, {regId, "2024/03/05 09:00:07"});

    EXPECT_TRUE(deletion.imports(EncoderWorld::sales).empty());
    EXPECT_TRUE(cellRegIds(EncoderWorld::sales).empty());
}

TEST_F(DeletionTest, ReadingTheImportsOfAFormWithoutDatafileFailsAndMakesNone)
{
    world.registerForm("Lost.xlsx");
    QFile::remove(world.paths().datafile("Lost.xlsx"));

    EXPECT_ANY_THROW(ImportDeletion(world.location).imports("Lost.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(world.paths().datafile("Lost.xlsx")));
}

// The window, shown without blocking as a test must.
class Form2Test : public DeletionTest {
protected:
    void open()
    {
        window = std::make_unique<Form2>(module, test.services);
        window->show();
    }
    template <typename T> T* child(const char* name) const { return window->findChild<T*>(name); }
    QStringList items(const char* combo) const
    {
        QStringList texts;
        for (int i = 0; i < child<QComboBox>(combo)->count(); ++i)
            texts << child<QComboBox>(combo)->itemText(i);
        return texts;
    }
    void chooseForm(int index)
    {
        child<QComboBox>("Combo1")->setCurrentIndex(index);
        emit child<QComboBox>("Combo1")->activated(index);
    }
    void clickDelete() { QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton); }

    std::unique_ptr<Form2> window;
};

TEST_F(Form2Test, ShowsTheFormsAndTheImportsOfTheChosenFormByTime)
{
    addImport(EncoderWorld::sales, at(10, 0));
    addImport(EncoderWorld::sales, at(9, 0));
    addImport(EncoderWorld::costs, at(11, 0));
    open();

    EXPECT_EQ(window->windowTitle(), "Delete encoded data");
    EXPECT_EQ(child<QPushButton>("Command2")->text(), "Cancel");
    EXPECT_EQ(items("Combo1"), QStringList({"Costs.xlsm", "Sales.xlsx"}));
    EXPECT_EQ(items("Combo2"), QStringList());

    chooseForm(1);
    EXPECT_EQ(items("Combo2"), QStringList({"2024/03/05 09:00:07", "2024/03/05 10:00:07"}));
    chooseForm(0);
    EXPECT_EQ(items("Combo2"), QStringList({"2024/03/05 11:00:07"}));
}

TEST_F(Form2Test, AFormWithoutImportsEmptiesTheListOfTheFormChosenBefore)
{
    addImport(EncoderWorld::sales, at(9, 0));
    open();
    chooseForm(1);
    ASSERT_EQ(items("Combo2"), QStringList{"2024/03/05 09:00:07"});

    chooseForm(0);

    EXPECT_EQ(items("Combo2"), QStringList());
}

TEST_F(Form2Test, DeleteAnsweredYesDeletesTheChosenImportOfTheChosenForm)
{
    const std::int64_t costs = addImport(EncoderWorld::costs, at(9, 0));
    const std::int64_t early = addImport(EncoderWorld::sales, at(9, 0));
    addImport(EncoderWorld::sales, at(10, 0));
    open();
    chooseForm(0);
    chooseForm(1); // the second choice replaces the list
    child<QComboBox>("Combo2")->setCurrentIndex(1);
    test.dialogs.answer(platform::Answer::Yes);

    clickDelete();

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text, "You are attempting to delete data permanently. Continue?");
    EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Question);
    EXPECT_EQ(test.dialogs.shown()[0].buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_EQ(cellRegIds(EncoderWorld::sales), (std::vector<std::int64_t>{early, early}));
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales), QStringList{"(2024-03-05_09-00-07)Sales.xlsx"});
    EXPECT_EQ(cellRegIds(EncoderWorld::costs), (std::vector<std::int64_t>{costs, costs}));
    EXPECT_EQ(items("Combo2"), QStringList({"2024/03/05 09:00:07", "-Deleted-"}));
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
    EXPECT_EQ(child<QPushButton>("Command2")->text(), "Close");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Form2Test, TheShownFormChosenAgainKeepsTheImportChosenInItsList)
{
    addImport(EncoderWorld::sales, at(9, 0));
    addImport(EncoderWorld::sales, at(10, 0));
    open();
    window->activateWindow();
    runEvents();
    auto* forms = child<QComboBox>("Combo1");
    const QString sales = forms->itemText(1);
    chooseInList(forms, sales);
    chooseInList(child<QComboBox>("Combo2"), "2024/03/05 10:00:07");

    openAndCloseList(forms);
    chooseInList(forms, sales);
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), QString("2024/03/05 10:00:07"));

    chooseInList(forms, forms->itemText(0));
    EXPECT_EQ(items("Combo2"), QStringList{}) << "another form lists its own imports";
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
}

TEST_F(Form2Test, DeleteAnsweredNoChangesNothing)
{
    addImport(EncoderWorld::sales, at(9, 0));
    open();
    chooseForm(1);
    child<QComboBox>("Combo2")->setCurrentIndex(0);
    test.dialogs.answer(platform::Answer::No);

    clickDelete();

    EXPECT_EQ(world.imports(EncoderWorld::sales).size(), 1u);
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales).size(), 1);
    EXPECT_EQ(items("Combo2"), QStringList{"2024/03/05 09:00:07"});
    EXPECT_EQ(child<QPushButton>("Command2")->text(), "Cancel");
}

TEST_F(Form2Test, DeleteOnADeletedEntryOrOnNothingChosenAsksNothing)
{
    addImport(EncoderWorld::sales, at(9, 0));
    open();
    chooseForm(1);
    clickDelete(); // nothing chosen yet
    child<QComboBox>("Combo2")->setCurrentIndex(0);
    test.dialogs.answer(platform::Answer::Yes);
    clickDelete();
    child<QComboBox>("Combo2")->setCurrentIndex(0);

    clickDelete();

    EXPECT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(items("Combo2"), QStringList{"-Deleted-"});
}

TEST_F(Form2Test, TwoImportsWithOneTimeAreListedTwiceAndEachDeletesItsOwnRecords)
{
    const std::int64_t first = addImport(EncoderWorld::sales, at(9, 0));
    const std::int64_t second = addImport(EncoderWorld::sales, at(9, 0));
    open();
    chooseForm(1);
    EXPECT_EQ(items("Combo2"), QStringList({"2024/03/05 09:00:07", "2024/03/05 09:00:07"}));
    child<QComboBox>("Combo2")->setCurrentIndex(1);
    test.dialogs.answer(platform::Answer::Yes);

    clickDelete();

    EXPECT_EQ(cellRegIds(EncoderWorld::sales), (std::vector<std::int64_t>{first, first}));
    EXPECT_NE(first, second);
}

TEST_F(Form2Test, CancelClosesTheWindowWithoutAChange)
{
    addImport(EncoderWorld::sales, at(9, 0));
    open();

    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(world.imports(EncoderWorld::sales).size(), 1u);
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(Form2Test, AFormWhoseDatafileIsMissingSaysSoAndListsNothing)
{
    addImport(EncoderWorld::sales, at(9, 0));
    QFile::remove(world.paths().datafile(EncoderWorld::sales));
    test.dialogs.answer(platform::Answer::Ok);
    open();

    chooseForm(1);

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_TRUE(test.dialogs.shown()[0].text.startsWith("The imports of \"Sales.xlsx\" cannot be read."))
        << test.dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(items("Combo2"), QStringList());
    EXPECT_FALSE(QFileInfo::exists(world.paths().datafile(EncoderWorld::sales)));
}

} // namespace
} // namespace encoder
