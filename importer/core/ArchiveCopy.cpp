#include "importer/core/ArchiveCopy.h"

#include "library/Datafile.h"
#include "library/LibraryPaths.h"
#include "library/StampedFiles.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"

#include <QDir>

#include <optional>

#include <unistd.h>

namespace encoder {

namespace fs = std::filesystem;

namespace {

const QLatin1String unfinishedSuffix(".importing");
constexpr qsizetype stampLength = 21; // "(yyyy-mm-dd_hh-mm-ss)"

// The hidden name that the copy of an unfinished import bears in place of its stamped name.
fs::path unfinishedName(const QString& stampedPath)
{
    const fs::path stamped = library::toPath(stampedPath);
    return stamped.parent_path() / ('.' + stamped.filename().string() + std::string(unfinishedSuffix.data()));
}

// The record time "yyyy/mm/dd HH:mm:ss" that the hidden name `name` of an unfinished import of
// `fileName` carries in its stamp; nothing for any other name.
std::optional<QString> unfinishedImportTime(const QString& name, const QString& fileName)
{
    if (name.size() != 1 + stampLength + fileName.size() + unfinishedSuffix.size() || !name.startsWith(u'.') ||
        !name.endsWith(unfinishedSuffix) || QStringView(name).mid(1 + stampLength, fileName.size()) != fileName)
        return std::nullopt;
    // Only a stamp that the import itself could have written: one that reads back as it stands.
    const QString stamp = name.mid(1, stampLength);
    const QDateTime instant = QDateTime::fromString(stamp, QStringLiteral("(yyyy-MM-dd_HH-mm-ss)"));
    if (!instant.isValid() || library::stampPrefix(instant) != stamp)
        return std::nullopt;
    return library::dateTimeText(instant);
}

// True when the datafile holds a committed import record of `dateTime`. A datafile that cannot be
// read holds none that could clash: the import itself then fails on it and says so.
bool recordClashes(const library::Datafile& datafile, const QString& dateTime)
{
    try {
        return datafile.hasImport(dateTime);
    } catch (const platform::DbError&) {
        return false;
    }
}

} // namespace

ArchiveCopy::ArchiveCopy(const QString& source, const QString& strDataLocation, const QString& fileName,
                         const QDateTime& importTime)
{
    const library::LibraryPaths paths(strDataLocation);
    const QString folder = paths.archiveFolder(fileName);
    // One level only: the library's own ExcelData folder must be there already.
    QDir().mkdir(folder);
    settleUnfinishedImports(strDataLocation, fileName);

    const library::Datafile datafile(strDataLocation, fileName);
    const auto exists = [](const fs::path& path) {
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    };
    const auto used = [&](const library::StampedName& stamped) {
        return exists(library::toPath(stamped.path)) || recordClashes(datafile, library::dateTimeText(stamped.instant));
    };
    const QDateTime instant = importTime.addMSecs(-importTime.time().msec());
    try {
        m_copy = std::make_unique<platform::StagedCopy>(library::toPath(source), library::toPath(folder),
                                                        fileName.toStdString());
    } catch (const platform::CopyError& error) {
        // The copy bears a name of its own until it takes its stamp; the user knows it by the stamped
        // name it would have kept as the folder stands.
        const library::StampedName kept = library::claimStamped(
            [&](const library::StampedName& stamped) {
                return !used(stamped) && !exists(unfinishedName(stamped.path));
            },
            folder, fileName, instant);
        throw platform::CopyError(QString::fromStdString(error.what())
                                      .replace(folder + QLatin1Char('/') + fileName, kept.path)
                                      .toStdString());
    }
    // The hidden name claims the stamp: while it exists no other import takes the stamp, and a record
    // of the stamp's time is this import's alone. A stamp whose copy or record is there already (an
    // import whose copy was removed by hand) is passed over before the copy takes its hidden name: a
    // kill while the copy bore it would leave it beside another import's record. It is looked at
    // again once the name is taken, for an import on another PC that finished meanwhile.
    const library::StampedName name = library::claimStamped(
        [&](const library::StampedName& stamped) {
            return !used(stamped) && m_copy->moveTemporary(unfinishedName(stamped.path)) && !used(stamped);
        },
        folder, fileName, instant);
    m_path = name.path;
    m_instant = name.instant;
}

QString keptName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    if (!name.startsWith(u'.') || !name.endsWith(unfinishedSuffix) || name.size() <= 1 + unfinishedSuffix.size())
        return path;
    return path.left(slash + 1) + name.mid(1, name.size() - 1 - unfinishedSuffix.size()).toString();
}

QString ArchiveCopy::stagedPath() const
{
    return QString::fromStdString(m_copy->temporaryPath().string());
}

void ArchiveCopy::publish()
{
    if (!m_copy->publishAs(library::toPath(m_path)))
        throw platform::FileError("Cannot give " + m_copy->temporaryPath().string() + " the name " +
                                  m_path.toStdString() + ": a file of that name is there already");
    m_copy.reset();
}

void settleUnfinishedImports(const QString& strDataLocation, const QString& fileName)
{
    const library::LibraryPaths paths(strDataLocation);
    const fs::path folder = library::toPath(paths.archiveFolder(fileName));
    // Temporaries of copies that a killed program never finished (the older layout made them too).
    platform::removeAbandonedCopies(folder);
    const library::Datafile datafile(strDataLocation, fileName);
    platform::settleAbandoned(
        folder,
        [&fileName](const std::string& name) {
            return unfinishedImportTime(QString::fromStdString(name), fileName).has_value();
        },
        [&](const fs::path& hidden) {
            const std::string name = hidden.filename().string();
            bool committed = false;
            try {
                committed = datafile.hasImport(*unfinishedImportTime(QString::fromStdString(name), fileName));
            } catch (const platform::DbError&) {
                return; // a datafile locked or unreadable now: a later start settles the copy
            }
            if (!committed) {
                ::unlink(hidden.c_str());
                return;
            }
            try {
                // A copy of the stamp is there already: the record is that copy's, and the hidden one
                // was left by an import killed while it passed over the stamp.
                const QString stamped = keptName(QString::fromStdString(hidden.string()));
                if (!platform::renameWithoutReplacing(hidden, library::toPath(stamped)))
                    ::unlink(hidden.c_str());
            } catch (const platform::FileError&) {
                // The folder cannot be written now: a later start names the copy.
            }
        });
}

void settleUnfinishedImports(const QString& strDataLocation)
{
    if (strDataLocation.isEmpty())
        return;
    const QDir excelData(library::LibraryPaths(strDataLocation).excelData());
    for (const QString& fileName : excelData.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        try {
            settleUnfinishedImports(strDataLocation, fileName);
        } catch (const library::EntryNameError&) {
            // A folder whose name names no data form holds no import of ours.
        }
    }
}

} // namespace encoder
