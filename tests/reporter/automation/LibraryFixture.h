#pragma once
// A small data library of real SQLite databases for the maintenance tests: databases with free
// pages (rows deleted), a dump of every table to compare contents, and SQLite's own check.
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "tests/support/FileContents.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

// A database at `path` whose table [Data] kept `kept` of `made` rows: the deleted ones leave free
// pages that compaction gives back.
inline void makeDatabase(const QString& path, int made = 400, int kept = 40)
{
    QDir().mkpath(QFileInfo(path).path());
    platform::Database db = platform::Database::create(library::toPath(path));
    db.exec("CREATE TABLE [Data] (ID INTEGER PRIMARY KEY, DataName TEXT, Data TEXT)");
    platform::Transaction transaction(db);
    auto insert = db.prepare("INSERT INTO [Data] (DataName, Data) VALUES (?, ?)");
    for (int i = 0; i < made; ++i) {
        insert.bind(1, "Sales").bind(2, std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i));
        insert.run();
        insert.reset();
    }
    transaction.commit();
    db.exec("DELETE FROM [Data] WHERE ID > " + std::to_string(kept));
}

// Every row of every table, in key order, as text.
inline std::string dumpDatabase(const QString& path)
{
    platform::Database db(library::toPath(path), platform::Database::Mode::ReadOnly);
    std::string dump;
    auto tables = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
        const std::string table = tables.text(0);
        dump += "[" + table + "]\n";
        auto rows = db.prepare("SELECT * FROM [" + table + "] ORDER BY rowid");
        while (rows.step()) {
            for (int c = 0; c < rows.columnCount(); ++c)
                dump += rows.text(c) + "|";
            dump += "\n";
        }
    }
    return dump;
}

inline std::string integrityOf(const QString& path)
{
    platform::Database db(library::toPath(path), platform::Database::Mode::ReadOnly);
    auto check = db.prepare("PRAGMA integrity_check");
    return check.step() ? check.text(0) : std::string("no answer");
}

inline qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// The folders of one row of a table of library shapes, and the ways a row changes them.
struct LibraryShape {
    explicit LibraryShape(const QTemporaryDir& dir) : root(dir.path()), library(dir.filePath("Shared/Tabularix_Data"))
    {
    }
    QString root;    // the test's folder: "{root}" in the rows' texts
    QString library; // {root}/Shared/Tabularix_Data: "{library}"
    QString path(const QString& relative) const { return root + u'/' + relative; }
    // A text of a row with its folders filled in.
    QString expand(QString text) const { return text.replace("{library}", library).replace("{root}", root); }
    // A link at {library}/`link`.
    void link(const QString& target, const QString& link) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(library + u'/' + link)), 0)
            << link.toStdString();
    }
    // A link at {root}/`name`.
    void linkAs(const QString& target, const QString& name) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name))), 0)
            << name.toStdString();
    }
    void pipe(const QString& file) const { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }
    // Moves {library}/`entry` to `to` and leaves a link to it in its place.
    void move(const QString& entry, const QString& to) const
    {
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QDir().rename(library + u'/' + entry, to)) << entry.toStdString();
        link(to, entry);
    }
    // The permission bits of {library}/`relative` ("" for the library itself).
    void setMode(const QString& relative, int mode) const
    {
        const QString entry = relative.isEmpty() ? library : library + u'/' + relative;
        ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), static_cast<mode_t>(mode)), 0) << entry.toStdString();
    }
};
