#pragma once
// Files named with the stamp prefix, "(yyyy-mm-dd_hh-mm-ss)<file name>": imported copies, saved
// reports and backup archives. Such a name is stamped to the second, so two files of one second
// move the later one on.
#include "platform/os/FileCopy.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace library {

struct StampedName {
    QString path;      // <folder>/<stamp><file name>
    QDateTime instant; // the second of the stamp
};

// Calls `claim` with the stamped name of `fileName` in `folder` for `instant`, then for each later
// second, until it returns true (it has the name), and returns that name. Throws std::runtime_error
// naming the folder when every name of the hour after `instant` is taken.
StampedName claimStamped(const std::function<bool(const StampedName&)>& claim, const QString& folder,
                         const QString& fileName, const QDateTime& instant);

// Gives the finished `file`, staged in `folder`, the stamped name of `fileName` for `instant`, or for
// the first later second whose name is free, never replacing a file. Throws std::runtime_error naming
// the folder when every name of the hour after `instant` is taken, and platform::FileError when the
// file cannot be named.
StampedName publishStamped(platform::StagedFile& file, const QString& folder, const QString& fileName,
                           const QDateTime& instant);
// The same for the finished file at `finished`, which is moved (renamed within its file system).
StampedName publishStamped(const QString& finished, const QString& folder, const QString& fileName,
                           const QDateTime& instant);

} // namespace library
