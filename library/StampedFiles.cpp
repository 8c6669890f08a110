/*
 * Finds a free stamped name by trying to take it, not by looking first. claimStamped() offers one
 * candidate per second, and each publishStamped() passes it a claim that names the file itself. A
 * false from the claim moves the search on to the next second, while an exception thrown by it
 * ends the search.
 */
#include "library/StampedFiles.h"

#include "library/LibraryPaths.h"
#include "library/ValueText.h"

#include <stdexcept>

namespace library {

namespace {
// How many seconds after its own a file may take before the folder counts as full.
constexpr int secondsTried = 3600;
} // namespace

StampedName claimStamped(const std::function<bool(const StampedName&)>& claim, const QString& folder,
                         const QString& fileName, const QDateTime& instant)
{
    for (int second = 0; second < secondsTried; ++second) {
        // Path and instant use the same shifted time, so the caller gets the second actually
        // stamped: after 10:00:59 comes 10:01:00, with the date carried over at midnight.
        StampedName name{folder + QLatin1Char('/') + stampPrefix(instant.addSecs(second)) + fileName,
                         instant.addSecs(second)};
        if (claim(name))
            return name;
    }
    throw std::runtime_error("every name of " + fileName.toStdString() + " stamped in the hour after " +
                             stampPrefix(instant).toStdString() + " is taken in " + folder.toStdString());
}

StampedName publishStamped(platform::StagedFile& file, const QString& folder, const QString& fileName,
                           const QDateTime& instant)
{
    return claimStamped([&file](const StampedName& name) { return file.publishAs(toPath(name.path)); }, folder,
                        fileName, instant);
}

StampedName publishStamped(const QString& finished, const QString& folder, const QString& fileName,
                           const QDateTime& instant)
{
    return claimStamped(
        [source = toPath(finished)](const StampedName& name) {
            return platform::renameWithoutReplacing(source, toPath(name.path));
        },
        folder, fileName, instant);
}

} // namespace library
