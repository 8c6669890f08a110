#pragma once
// A database as a writer killed inside its transaction leaves it: a child process changes rows with a
// cache so small that SQLite writes changed pages into the file before the commit, and ends without
// committing. The file then holds half-written pages and a hot journal beside it, from which SQLite
// restores the committed state when the file is next read by a connection that may write.
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

// Runs `statements` on `file` in a transaction that a killed process leaves unfinished.
inline void leaveHotJournal(const std::filesystem::path& file, const std::string& statements)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            platform::Database db(file);
            db.exec("PRAGMA cache_size=1");
            db.exec("BEGIN IMMEDIATE");
            db.exec(statements);
            ::_exit(0); // no commit, no rollback, no close: as a kill leaves it
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    std::filesystem::path journal = file;
    journal += "-journal";
    ASSERT_TRUE(std::filesystem::file_size(journal) > 0) << "no hot journal was left";
}
