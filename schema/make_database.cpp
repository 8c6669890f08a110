// Build tool: turns one schema script into a blank database file.
// Usage: make_database <schema.sql> <output.mdb>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <output.mdb>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();

    // Written beside the target, then renamed, so an interrupted build leaves no half-made template.
    const std::filesystem::path target = argv[2];
    const std::filesystem::path temporary = target.string() + ".tmp";
    std::filesystem::remove(temporary);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", temporary.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    char* error = nullptr;
    const std::string script = "BEGIN;\n" + sql.str() + "\nCOMMIT;";
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error);
        sqlite3_free(error);
        sqlite3_close(db);
        std::filesystem::remove(temporary);
        return 1;
    }
    sqlite3_close(db);
    std::filesystem::rename(temporary, target);
    return 0;
}
