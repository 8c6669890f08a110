// The hand-off folder: which workbook a poll takes, the reply file, and the main window's poll with
// its outcomes (reply, deletion of the handed-off workbook, end of the program) and its refusals.
#include "importer/app/Form1.h"
#include "importer/core/HandOff.h"
#include "tests/importer/core/ways_in_support.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace encoder {
namespace {

using testing::EncoderWorld;
using testing::TestServices;

void touch(const QString& file)
{
    writeFile(file, "x");
}

TEST(HandOffFolder, TakesTheFirstWorkbookByNameWhateverTheCaseOfItsExtension)
{
    EncoderWorld world;
    const QString folder = world.makeHandOff();
    const HandOffFolder handOff(folder);
    EXPECT_EQ(handOff.firstWorkbook(), "");

    for (const char* name : {"done", "a.xls", "b.txt", "c.xlsx.bak"})
        touch(folder + "/" + name);
    EXPECT_EQ(handOff.firstWorkbook(), "");

    for (const char* name : {"Zeta.xlsx", "beta.XLSM", "Alpha.XlSx"})
        touch(folder + "/" + name);
    EXPECT_EQ(handOff.firstWorkbook(), folder + "/Alpha.XlSx");
}

TEST(HandOffFolder, IsSafeOnlyWhenNoOneElseCanWriteIntoItOrItsFolder)
{
    EncoderWorld world; // its runtime folder is private
    constexpr auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr auto readable = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    struct Case {
        const char* name;
        QString folder;
        QFile::Permissions permissions; // none: made otherwise
        bool safe;
    };
    const QString runtime = world.runtime();
    QFile::link(world.makeHandOff(), runtime + "/link");
    const QString open = world.root() + "/open/TabularixFiles";
    testing::makePrivateFolder(open);
    QFile::setPermissions(world.root() + "/open", owner | readable);
    const Case cases[] = {
        {"mode 0700", runtime + "/a", owner, true},
        {"readable by all (0755)", runtime + "/b", owner | readable, true},
        {"writable by the group", runtime + "/c", owner | readable | QFile::WriteGroup, false},
        {"writable by others", runtime + "/d", owner | readable | QFile::WriteOther, false},
        {"a link to a safe folder", runtime + "/link", {}, false},
        {"missing", runtime + "/missing", {}, false},
        {"a safe folder inside a folder that others can enter", open, {}, false},
    };
    for (const Case& c : cases) {
        if (c.permissions != QFile::Permissions()) {
            QDir().mkpath(c.folder);
            QFile::setPermissions(c.folder, c.permissions);
        }
        EXPECT_EQ(HandOffFolder(c.folder).isSafe(), c.safe) << c.name;
    }
}

TEST(HandOffFolder, WritesTheReplyAsOneLineEndedByCrLf)
{
    EncoderWorld world;
    const HandOffFolder handOff(world.makeHandOff());

    handOff.writeReply("/lib/ExcelData/Sales.xlsx/(2024-03-05_14-03-27)Sales.xlsx");

    EXPECT_EQ(fileBytes(world.handOff() + "/done"), "/lib/ExcelData/Sales.xlsx/(2024-03-05_14-03-27)Sales.xlsx\r\n");
    EXPECT_EQ(testing::filesIn(world.handOff()), QStringList{"done"});
}

TEST(HandOffFolder, ReplacesALinkPlantedAsTheReplyWithoutWritingThroughIt)
{
    EncoderWorld world;
    const HandOffFolder handOff(world.makeHandOff());
    const QString victim = world.root() + "/victim.txt";
    writeFile(victim, "precious");
    QFile::link(victim, world.handOff() + "/done");

    handOff.writeReply("/lib/copy.xlsx");

    EXPECT_EQ(fileBytes(victim), "precious");
    EXPECT_FALSE(QFileInfo(world.handOff() + "/done").isSymLink());
    EXPECT_EQ(fileBytes(world.handOff() + "/done"), "/lib/copy.xlsx\r\n");
}

// The main window's poll, in a world whose library has Sales.xlsx and Costs.xlsm registered.
class HandOffPollTest : public ::testing::Test {
protected:
    HandOffPollTest()
    {
        world.registerForm(EncoderWorld::sales);
        world.registerForm(EncoderWorld::costs);
        world.writeDataLocation();
        form = std::make_unique<Form1>(module, test.services, QStringList{});
        form->setEndProgram([this](int status) { endStatuses << status; });
    }

    QTimer* timer(const char* name) const { return form->findChild<QTimer*>(name); }
    void tick() const { QMetaObject::invokeMethod(timer("Timer1"), "timeout"); }

    // Puts a fixture workbook into the hand-off folder as the sender does.
    QString handOver(const QString& fixtureName, const QString& name = {}) const
    {
        const QString target = world.handOff() + "/" + (name.isEmpty() ? fixtureName : name);
        QFile::copy(testing::fixture(fixtureName), target);
        return target;
    }

    EncoderWorld world;
    TestServices test;
    Module1 module;
    std::unique_ptr<Form1> form;
    QList<int> endStatuses;
};

TEST_F(HandOffPollTest, APollBeforeStartUpHasSetTheFolderDoesNothing)
{
    world.makeHandOff();
    const QString workbook = handOver("Sales.xlsx");

    tick();

    EXPECT_TRUE(QFileInfo::exists(workbook));
    EXPECT_TRUE(timer("Timer1")->isActive());
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
}

TEST_F(HandOffPollTest, APollFindingNoFolderOrAnEmptyOneDoesNothing)
{
    form->Form_Load();
    tick();
    world.makeHandOff();
    tick();

    EXPECT_TRUE(timer("Timer1")->isActive());
    EXPECT_TRUE(endStatuses.isEmpty());
    EXPECT_TRUE(testing::filesIn(world.handOff()).isEmpty());
}

TEST_F(HandOffPollTest, ImportsTheFirstOfTwoWorkbooksRepliesDeletesItAndEnds)
{
    world.makeHandOff();
    const QString costs = handOver("Costs.xlsm");
    const QString sales = handOver("Sales.xlsx");
    form->Form_Load();

    tick();

    const QString archive = world.location + "/ExcelData/Costs.xlsm/(2024-03-05_14-03-27)Costs.xlsm";
    EXPECT_EQ(world.imports(EncoderWorld::costs).size(), 1u);
    EXPECT_EQ(world.archiveCopies(EncoderWorld::costs), QStringList{"(2024-03-05_14-03-27)Costs.xlsm"});
    EXPECT_EQ(fileBytes(world.handOff() + "/done"), archive.toUtf8() + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(costs));
    EXPECT_TRUE(QFileInfo::exists(sales)); // picked up by a later start
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    EXPECT_FALSE(timer("Timer1")->isActive());
    EXPECT_EQ(endStatuses, QList<int>{0});
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(HandOffPollTest, AWorkbookArrivingAfterTheHandOffWindowIsLeftAlone)
{
    form->Form_Load();
    QMetaObject::invokeMethod(timer("Timer2"), "timeout");
    world.makeHandOff();
    const QString workbook = handOver("Sales.xlsx");

    QCoreApplication::processEvents();

    EXPECT_FALSE(timer("Timer1")->isActive());
    EXPECT_FALSE(timer("Timer2")->isActive());
    EXPECT_TRUE(QFileInfo::exists(workbook));
    EXPECT_TRUE(endStatuses.isEmpty());
}

TEST_F(HandOffPollTest, AFolderThatOthersCanWriteIntoIsNotUsed)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> spoil;
    };
    const Case cases[] = {
        {"writable by others",
         [](const QString& folder) {
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther |
                                               QFile::ReadOther | QFile::ExeOther);
         }},
        {"a link to a private folder",
         [this](const QString& folder) {
             const QString real = world.root() + "/real";
             QDir().rename(folder, real);
             QFile::link(real, folder);
         }},
    };
    form->Form_Load();
    for (const Case& c : cases) {
        QDir(world.handOff()).removeRecursively();
        QFile::remove(world.handOff());
        QDir(world.root() + "/real").removeRecursively();
        world.makeHandOff();
        handOver("Sales.xlsx");
        c.spoil(world.handOff());

        ::testing::internal::CaptureStderr();
        tick();
        ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(QFileInfo::exists(world.handOff() + "/Sales.xlsx")) << c.name;
        EXPECT_TRUE(world.imports(EncoderWorld::sales).empty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(world.handOff() + "/done")) << c.name;
        EXPECT_TRUE(endStatuses.isEmpty()) << c.name;
    }
}

TEST_F(HandOffPollTest, DecliningToRegisterDeletesTheWorkbookWithoutReplyAndEnds)
{
    world.makeHandOff();
    const QString workbook = handOver("Sales.xlsx", "Unknown.xlsx");
    test.dialogs.answer(platform::Answer::No);
    form->Form_Load();

    ::testing::internal::CaptureStderr();
    tick();
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    // The sending program's log shows the question the program waited on.
    EXPECT_NE(standardError.find("Do you want to register it now?"), std::string::npos) << standardError;
    EXPECT_FALSE(QFileInfo::exists(workbook));
    EXPECT_FALSE(QFileInfo::exists(world.handOff() + "/done"));
    EXPECT_EQ(endStatuses, QList<int>{1});
}

TEST_F(HandOffPollTest, ARolledBackImportStillRepliesWithItsArchiveCopyAndEndsWithANonZeroStatus)
{
    // A form whose data area names a sheet the workbook lacks: the import fails and rolls back.
    library::DataArea area;
    area.formId = world.registerForm("Odd.xlsx");
    area.dataNo = 2;
    area.dataName = "Ghost";
    area.dataAreaWs = "NoSuchSheet";
    area.dataAreaFrom = "A1";
    library::FormsCatalogue(world.location).addDataAreas({area});
    world.makeHandOff();
    const QString workbook = handOver("Sales.xlsx", "Odd.xlsx");
    test.dialogs.answer(platform::Answer::Ok);
    form->Form_Load();

    ::testing::internal::CaptureStderr();
    tick();
    ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(world.imports("Odd.xlsx").empty());
    const QStringList copies = world.archiveCopies("Odd.xlsx");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(fileBytes(world.handOff() + "/done"),
              (world.paths().archiveFolder("Odd.xlsx") + "/" + copies[0]).toUtf8() + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(workbook));
    EXPECT_EQ(endStatuses, QList<int>{1});
}

TEST_F(HandOffPollTest, AnUnreadableWorkbookStaysWithoutReplyAndTheProgramRunsOn)
{
    world.makeHandOff();
    const QString workbook = handOver("Broken.xlsx", "Sales.xlsx");
    test.dialogs.answer(platform::Answer::Ok);
    form->Form_Load();

    ::testing::internal::CaptureStderr();
    tick();
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text, "\"" + workbook +
                                                "\" is not an Excel workbook that Tabularix_Encoder can read: please "
                                                "save it as an Excel workbook (.xlsx or .xlsm) and try again.");
    EXPECT_NE(standardError.find(test.dialogs.shown()[0].text.toStdString()), std::string::npos) << standardError;
    EXPECT_TRUE(QFileInfo::exists(workbook));
    EXPECT_FALSE(QFileInfo::exists(world.handOff() + "/done"));
    EXPECT_TRUE(world.archiveCopies(EncoderWorld::sales).isEmpty());
    EXPECT_TRUE(endStatuses.isEmpty());
    EXPECT_FALSE(timer("Timer1")->isActive());
}

} // namespace
} // namespace encoder
