// An import killed at chosen points between its archive copy and its record, and the next start:
// the record and the copy are both there or neither is, and nothing hidden is left behind.
#include "importer/core/ArchiveCopy.h"
#include "importer/core/WaysIn.h"
#include "importer/core/WorkbookImport.h"
#include "tests/importer/core/ways_in_support.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace encoder {
namespace {

using testing::EncoderWorld;
using testing::TestServices;

enum class KillPoint {
    BeforeTheDatafile,    // the copy made, the import not begun
    InsideTheWrite,       // the record and cells written, not committed
    BeforeTheCopyIsNamed, // committed
    Never,
};

// Runs one import of Sales.xlsx in a child process that kills itself at `point`.
void importKilledAt(EncoderWorld& world, KillPoint point)
{
    const QString workbook = world.userWorkbook("Sales.xlsx");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TestServices test;
        Module1 module;
        module.strDataLocation = world.location;
        const auto killHere = [point](KillPoint here) {
            if (point == here)
                ::raise(SIGKILL);
        };
        ImportSequence sequence(
            module, test.services, [](const QString&) { return false; },
            [&](const QString& file, const QString& name, const QDateTime& time) {
                killHere(KillPoint::BeforeTheDatafile);
                WorkbookImport import(world.location, test.dialogs, [&](int, int value, bool) {
                    // The areas are read and written once the import record is in the datafile.
                    if (value > 0)
                        killHere(KillPoint::InsideTheWrite);
                });
                const bool landed = import.RWData(file, name, time);
                if (landed)
                    killHere(KillPoint::BeforeTheCopyIsNamed);
                return landed;
            });
        const bool landed = sequence.run(workbook).outcome == ImportOutcome::Landed;
        ::_exit(landed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (point == KillPoint::Never)
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import did not land, status " << status;
    else
        ASSERT_TRUE(WIFSIGNALED(status)) << "the import was not killed, status " << status;
}

TEST(ImportKill, AKilledImportLeavesItsRecordAndCopyTogetherOnceTheNextStartHasSettledIt)
{
    struct Case {
        const char* name;
        KillPoint point;
        bool landed;
    };
    const Case cases[] = {
        {"killed after the copy, before the datafile", KillPoint::BeforeTheDatafile, false},
        {"killed inside the write", KillPoint::InsideTheWrite, false},
        {"killed after the commit, before the copy is named", KillPoint::BeforeTheCopyIsNamed, true},
        {"not killed", KillPoint::Never, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderWorld world;
        world.registerForm(EncoderWorld::sales);

        importKilledAt(world, c.point);
        settleUnfinishedImports(world.location);

        const std::vector<library::ImportRecord> records = world.imports("Sales.xlsx");
        const QStringList copies = world.archiveCopies("Sales.xlsx");
        ASSERT_EQ(records.size(), c.landed ? 1u : 0u);
        if (c.landed) {
            EXPECT_EQ(records[0].dateTime, "2024/03/05 14:03:27");
            EXPECT_EQ(copies, QStringList{"(2024-03-05_14-03-27)Sales.xlsx"});
            EXPECT_EQ(world.cells("Sales.xlsx"), testing::salesCells(records[0].regId));
        } else {
            EXPECT_EQ(copies, QStringList{});
            EXPECT_TRUE(world.cells("Sales.xlsx").empty());
        }
    }
}

} // namespace
} // namespace encoder
