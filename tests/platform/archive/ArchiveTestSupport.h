#pragma once
// Small trees and hand-made archives for the archive tests: the hostile ones are written entry by
// entry with libzip and libarchive, since no tool of ours would make them.
#include "tests/support/FileContents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// A ZIP archive holding `entries` (name, bytes) exactly as named.
inline void writeRawZip(const QString& file, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// A TAR archive holding one regular file and one symbolic link `link` -> `target`.
inline void writeTarWithLink(const QString& file, const std::string& link, const std::string& target)
{
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(file).constData()), ARCHIVE_OK);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "plain.txt");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, 2);
    archive_write_header(a, entry);
    archive_write_data(a, "ok", 2);
    archive_entry_clear(entry);
    archive_entry_set_pathname(entry, link.c_str());
    archive_entry_set_filetype(entry, AE_IFLNK);
    archive_entry_set_symlink(entry, target.c_str());
    archive_entry_set_perm(entry, 0777);
    archive_write_header(a, entry);
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
}

// Every file below `folder` as "relative/path" -> bytes, folders as "relative/path/" -> "".
inline std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> tree;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (it.fileInfo().isDir())
            tree[relative + u'/'] = {};
        else
            tree[relative] = fileBytes(path);
    }
    return tree;
}

// Runs Debian's unzip with `arguments`; its exit code, or -1 when unzip is not installed.
inline int runUnzip(const QStringList& arguments, QString* output = nullptr)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return -1;
    QProcess process;
    process.start(unzip, arguments);
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}
