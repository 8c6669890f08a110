/*
 * Turns the items of an archiving call into a flat list of entry names and source paths.
 * expandItems checks each item against the base folder, expands a pattern in the last part and
 * hands what it finds to Expansion, which walks folders depth first and remembers the names it has
 * taken, so that overlapping items yield one entry. isSafeEntryName is the shared test for names,
 * here for items and in extraction for the entries of an archive.
 */
#include "platform/archive/ArchiveItems.h"

#include "platform/archive/ArchiveError.h"
#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace platform {

namespace {

// Hidden brings in dot files; System also brings in pipes, sockets and dangling links, which
// Expansion::add then leaves out. Without NoDotAndDotDot the walk would climb into the parent
// folder.
constexpr QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

class Expansion {
public:
    Expansion(bool recurse, QString excluded) : m_recurse(recurse), m_excluded(std::move(excluded)) {}

    void add(const QString& entryName, const QFileInfo& info)
    {
        if (!m_excluded.isEmpty() && info.absoluteFilePath() == m_excluded)
            return;
        if (info.isSymLink() && (info.isDir() || !info.exists()))
            return; // a link to a folder could loop; a dangling one stands for nothing
        if (!info.isDir() && !info.isFile())
            return; // a pipe, socket or device holds no file's contents, and reading one may never end
        if (info.isDir()) {
            // A folder's own entry goes in before its children. A folder met again adds no second
            // entry but is still walked, since each child is checked for itself: with docs/a.txt
            // named first and docs after it, only a.txt is passed over.
            if (take(entryName + u'/'))
                m_sources.push_back({entryName + u'/', info.absoluteFilePath(), true});
            if (!m_recurse)
                return;
            const QDir folder(info.absoluteFilePath());
            for (const QFileInfo& child : folder.entryInfoList(everything, QDir::Name))
                add(entryName + u'/' + child.fileName(), child);
            return;
        }
        if (take(entryName))
            m_sources.push_back({entryName, info.absoluteFilePath(), false});
    }

    std::vector<ArchiveSource> take() { return std::move(m_sources); }

private:
    bool take(const QString& entryName)
    {
        if (m_names.contains(entryName))
            return false;
        m_names.insert(entryName);
        return true;
    }

    bool m_recurse;
    QString m_excluded;
    QSet<QString> m_names;
    std::vector<ArchiveSource> m_sources;
};

bool hasPattern(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace

bool isSafeEntryName(const QString& entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(u'/') || entryName.startsWith(u'\\'))
        return false;
    // Only a whole part equal to ".." is refused: "a..b/c" passes, while "a\..\c" is split at its
    // backslashes and fails.
    const QStringList parts = QString(entryName).replace(u'\\', u'/').split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

std::vector<ArchiveSource> expandItems(const QString& baseFolder, const QStringList& items, bool recurse,
                                       const QString& excluded)
{
    // The base as the system opens it: the entries' paths are then absolute and hold no "..", and
    // Qt's absolute paths, which take ".." as text, name the same files.
    const QDir base(systemPath(baseFolder));
    if (!base.exists())
        throw ArchiveError(archiver_code::notFound, "The folder " + utf8(baseFolder) + " does not exist");
    Expansion expansion(recurse, excluded.isEmpty() ? QString() : systemPath(excluded));
    for (const QString& raw : items) {
        // cleanPath resolves inner dots first, so "docs/../a.txt" becomes "a.txt" and is accepted,
        // while "docs/../../a.txt" becomes "../a.txt" and is refused below.
        const QString item = QDir::cleanPath(QString(raw).replace(u'\\', u'/'));
        if (item.isEmpty() || item == u'.')
            continue;
        if (!isSafeEntryName(item))
            throw ArchiveError(archiver_code::badCommandLine,
                               "The item " + utf8(raw) + " does not lie inside " + utf8(baseFolder));
        const qsizetype slash = item.lastIndexOf(u'/');
        const QString folderPart = slash < 0 ? QString() : item.left(slash);
        const QString lastPart = item.mid(slash + 1);
        if (hasPattern(folderPart))
            throw ArchiveError(archiver_code::badCommandLine,
                               "Only the last part of " + utf8(raw) + " may be a pattern");
        if (hasPattern(lastPart)) {
            const QDir folder(base.filePath(folderPart.isEmpty() ? QStringLiteral(".") : folderPart));
            const QString prefix = folderPart.isEmpty() ? QString() : folderPart + u'/';
            for (const QFileInfo& match : folder.entryInfoList({lastPart}, everything, QDir::Name))
                expansion.add(prefix + match.fileName(), match);
            continue;
        }
        const QFileInfo info(base.filePath(item));
        if (!info.exists())
            throw ArchiveError(archiver_code::notFound,
                               "The file or folder " + utf8(info.filePath()) + " does not exist");
        expansion.add(item, info);
    }
    return expansion.take();
}

} // namespace platform
