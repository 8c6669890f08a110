#pragma once
// A folder that a running program opened, put aside while it runs and replaced by a copy of it, as a
// restore from an archive does: the copy at the folder's own path, or elsewhere with a link at the
// folder's path leading to it.
#include "platform/os/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

// Renames `folder` to `aside` and copies it to `copyAt`; when that is not `folder`, a link at `folder`
// leads to the copy.
inline void replaceByACopy(const QString& folder, const QString& aside, const QString& copyAt)
{
    ASSERT_TRUE(QDir().rename(folder, aside));
    const auto path = [](const QString& name) { return std::filesystem::path(QFile::encodeName(name).toStdString()); };
    platform::copyFolder(path(aside), path(copyAt));
    if (copyAt != folder) {
        ASSERT_TRUE(QFile::link(copyAt, folder));
    }
}

// Removes the folder put aside, the copy and the link: nothing is left at `folder`.
inline void removeReplaced(const QString& folder, const QString& aside, const QString& copyAt)
{
    for (const QString& each : {folder, aside, copyAt}) {
        if (QFileInfo(each).isSymLink())
            QFile::remove(each);
        else
            QDir(each).removeRecursively();
    }
}
