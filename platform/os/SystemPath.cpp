/*
 * Turns a path into the spelling the system would open it by, and tests containment on that
 * spelling. Text clean-up comes first, then realpath on the longest beginning that resolves;
 * containment is a prefix test on two such results.
 */
#include "platform/os/SystemPath.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

QStringList partsOf(const QString& absolute)
{
    QStringList parts;
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            parts << part;
    return parts;
}

// realpath resolves a path one part at a time as the kernel does; nothing when it cannot.
bool resolve(const QString& path, QString& resolved)
{
    const std::unique_ptr<char, decltype(&std::free)> result(::realpath(QFile::encodeName(path).constData(), nullptr),
                                                             &std::free);
    if (!result)
        return false;
    resolved = QFile::decodeName(result.get());
    return true;
}

} // namespace

QString absolutePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    // "/a/./b//" becomes "/a/b", but "/a/ln/../b" stays whole, since ln may be a link and its ".."
    // then leads elsewhere.
    return u'/' + partsOf(absolute).join(u'/');
}

QString systemPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QStringList parts = partsOf(absolutePath(path));
    for (qsizetype resolvable = parts.size(); resolvable >= 0; --resolvable) {
        QString resolved;
        if (!resolve(u'/' + parts.first(resolvable).join(u'/'), resolved))
            continue;
        // With /a/ln leading to /b and nothing called new in it, /a/ln/new fails, /a/ln gives /b,
        // and the result is /b/new. A resolved "/" already ends in a slash and gets no second one.
        for (const QString& part : parts.sliced(resolvable))
            resolved += (resolved.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        return resolved;
    }
    return absolutePath(path); // not even "/" resolves
}

bool isWithin(const QString& inner, const QString& outer)
{
    const QString a = systemPath(inner);
    const QString b = systemPath(outer);
    // The added slash keeps /data2 from counting as inside /data.
    return !a.isEmpty() && !b.isEmpty() && (a == b || a.startsWith(b.endsWith(u'/') ? b : b + u'/'));
}

bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    return isWithin(QFile::decodeName(inner.c_str()), QFile::decodeName(outer.c_str()));
}

} // namespace platform
