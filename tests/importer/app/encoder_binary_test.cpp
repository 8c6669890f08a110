// The real Tabularix_Encoder, started as a user's script or a sending program starts it, under the
// offscreen platform, on a library of its own: workbooks on the command line, and a workbook handed
// over through the hand-off folder.
#include "tests/importer/core/ways_in_support.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace encoder {
namespace {

using testing::EncoderWorld;

struct Finished {
    int exitCode = -1;
    QString standardError;
};

// Starts the program with `arguments` from the user's folder and waits for it to end by itself.
Finished runEncoder(const EncoderWorld& world, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TABULARIX_SETTINGS", world.settings());
    environment.insert("TABULARIX_RESOURCES", TABULARIX_RESOURCE_DIR);
    environment.insert("XDG_RUNTIME_DIR", world.runtime());
    QProcess encoder;
    encoder.setProcessEnvironment(environment);
    encoder.setWorkingDirectory(world.root() + "/user");
    encoder.start(TABULARIX_ENCODER_BINARY, arguments);
    // Generous: the program ends by itself within about a second, unless it waits for a user.
    if (!encoder.waitForFinished(60'000)) {
        encoder.kill();
        encoder.waitForFinished();
        ADD_FAILURE() << "Tabularix_Encoder did not end by itself: " << encoder.readAllStandardError().toStdString();
        return {};
    }
    EXPECT_EQ(encoder.exitStatus(), QProcess::NormalExit);
    return {encoder.exitCode(), QString::fromLocal8Bit(encoder.readAllStandardError())};
}

// The archive copy's name that an import stored at `dateTime` ("yyyy/mm/dd HH:mm:ss") was given.
QString archiveName(const library::ImportRecord& record, const QString& fileName)
{
    const QDateTime at = QDateTime::fromString(record.dateTime, "yyyy/MM/dd HH:mm:ss");
    return at.toString("(yyyy-MM-dd_HH-mm-ss)") + fileName;
}

class EncoderBinaryTest : public ::testing::Test {
protected:
    EncoderBinaryTest()
    {
        world.registerForm(EncoderWorld::sales);
        world.registerForm(EncoderWorld::costs);
        world.writeDataLocation();
    }

    EncoderWorld world;
};

TEST_F(EncoderBinaryTest, ImportsTheWorkbooksOfItsCommandLineAndEndsWithStatusZero)
{
    const QString sales = world.userWorkbook("Sales.xlsx");
    world.userWorkbook("Costs.xlsm");

    // Sales twice: the two imports fall into one second, yet keep an archive copy each.
    const Finished run = runEncoder(world, {sales, "Costs.xlsm", sales});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const auto salesImports = world.imports(EncoderWorld::sales);
    ASSERT_EQ(salesImports.size(), 2u);
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales),
              QStringList({archiveName(salesImports[0], "Sales.xlsx"), archiveName(salesImports[1], "Sales.xlsx")}));
    EXPECT_EQ(
        fileBytes(world.paths().archiveFolder(EncoderWorld::sales) + "/" + archiveName(salesImports[1], "Sales.xlsx")),
        fileBytes(sales));
    std::vector<testing::StoredCell> expected = testing::salesCells(salesImports[0].regId);
    for (const testing::StoredCell& cell : testing::salesCells(salesImports[1].regId))
        expected.push_back(cell);
    EXPECT_EQ(world.cells(EncoderWorld::sales), expected);

    const auto costsImports = world.imports(EncoderWorld::costs);
    ASSERT_EQ(costsImports.size(), 1u);
    EXPECT_EQ(world.archiveCopies(EncoderWorld::costs), QStringList{archiveName(costsImports[0], "Costs.xlsm")});
    EXPECT_EQ(world.cells(EncoderWorld::costs).size(), 4u);
}

TEST_F(EncoderBinaryTest, ImportsAHandedOffWorkbookRepliesDeletesItAndEnds)
{
    world.makeHandOff();
    const QString handedOff = world.handOff() + "/Sales.xlsx";
    QFile::copy(testing::fixture("Sales.xlsx"), handedOff);
    QDir().mkpath(world.root() + "/user");

    const Finished run = runEncoder(world, {});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const auto imports = world.imports(EncoderWorld::sales);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(world.cells(EncoderWorld::sales), testing::salesCells(imports[0].regId));
    const QString archive =
        world.paths().archiveFolder(EncoderWorld::sales) + "/" + archiveName(imports[0], "Sales.xlsx");
    EXPECT_EQ(fileBytes(world.handOff() + "/done"), archive.toUtf8() + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(handedOff));
    EXPECT_EQ(testing::filesIn(world.handOff()), QStringList{"done"});
}

} // namespace
} // namespace encoder
