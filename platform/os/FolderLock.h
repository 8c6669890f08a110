#pragma once
// An exclusive lock held on a folder itself, through a descriptor of the folder: no file made,
// removed or replaced in the folder can take it away, and the system releases it however the
// process ends.
#include <QString>

namespace platform {

enum class FolderLink { Followed, NotFollowed };

// Opens `folder` and locks it without waiting. Returns the descriptor that holds the lock until it
// is closed, which programs started from this one do not inherit; -1 with errno set when the lock
// is not taken: EWOULDBLOCK when another descriptor holds it, else the reason the folder could not
// be opened or locked. With FolderLink::NotFollowed a link in the folder's place is not opened.
int lockFolder(const QString& folder, FolderLink link);

} // namespace platform
