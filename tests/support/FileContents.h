#pragma once
// Whole files for tests: read as bytes, and written in one go.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

// The bytes of `file`; empty when it cannot be read.
inline QByteArray fileBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Writes `bytes` as the whole of `file`, making its folder; a file that cannot be written fails the test.
inline void writeFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    out.write(bytes);
}

#include <sys/stat.h>

// The permission bits of `file` (0600, 0700, ...); -1 when it does not exist.
inline int fileMode(const QString& file)
{
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}
