#include "library/StampedFiles.h"

#include "library/LibraryPaths.h"
#include "library/ValueText.h"

#include <stdexcept>

namespace library {

namespace {
// How many seconds after its own a file may take before the folder counts as full.
constexpr int secondsTried = 3600;
} // namespace

StampedName publishStamped(platform::StagedFile& file, const QString& folder, const QString& fileName,
                           const QDateTime& instant)
{
    for (int second = 0; second < secondsTried; ++second) {
        StampedName name{folder + QLatin1Char('/') + stampPrefix(instant.addSecs(second)) + fileName,
                         instant.addSecs(second)};
        if (file.publishAs(toPath(name.path)))
            return name;
    }
    throw std::runtime_error("every name of " + fileName.toStdString() + " stamped in the hour after " +
                             stampPrefix(instant).toStdString() + " is taken in " + folder.toStdString());
}

} // namespace library
