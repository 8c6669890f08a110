#include "library/StampedFiles.h"

#include "library/LibraryPaths.h"
#include "library/ValueText.h"

#include <functional>
#include <stdexcept>

namespace library {

namespace {
// How many seconds after its own a file may take before the folder counts as full.
constexpr int secondsTried = 3600;

// Names the file through `publishAs` (false when the name is taken) at the first free second.
StampedName publishAtFreeSecond(const std::function<bool(const std::filesystem::path&)>& publishAs,
                                const QString& folder, const QString& fileName, const QDateTime& instant)
{
    for (int second = 0; second < secondsTried; ++second) {
        StampedName name{folder + QLatin1Char('/') + stampPrefix(instant.addSecs(second)) + fileName,
                         instant.addSecs(second)};
        if (publishAs(toPath(name.path)))
            return name;
    }
    throw std::runtime_error("every name of " + fileName.toStdString() + " stamped in the hour after " +
                             stampPrefix(instant).toStdString() + " is taken in " + folder.toStdString());
}

} // namespace

StampedName publishStamped(platform::StagedFile& file, const QString& folder, const QString& fileName,
                           const QDateTime& instant)
{
    return publishAtFreeSecond([&file](const std::filesystem::path& path) { return file.publishAs(path); }, folder,
                               fileName, instant);
}

StampedName publishStamped(const QString& finished, const QString& folder, const QString& fileName,
                           const QDateTime& instant)
{
    return publishAtFreeSecond(
        [source = toPath(finished)](const std::filesystem::path& path) {
            return platform::renameWithoutReplacing(source, path);
        },
        folder, fileName, instant);
}

} // namespace library
