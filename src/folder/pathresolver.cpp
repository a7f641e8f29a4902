// SPDX-License-Identifier: MIT
#include "pathresolver.h"

#include "hosterror.h"
#include "oserror.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

PathResolver::PathResolver(QStringList roots)
    : m_roots(std::move(roots))
{
}

QString PathResolver::resolve(const QString &root, const QStringList &path) const
{
    // Exact text comparison: "/home/a/" does not match a root stored as "/home/a".
    if (!m_roots.contains(root))
        throw HostError(QStringLiteral("denied: folder not opened"));
    // Every component is checked before any lstat, so malformed input is refused without touching
    // the file system.
    for (const QString &component : path)
        checkComponent(component);
    QString resolved = root;
    for (const QString &component : path) {
        resolved = join(resolved, component);
        // Each prefix is examined in turn, so a link anywhere below the root is refused, not only
        // at the end.
        refuseLink(resolved);
    }
    return resolved;
}

void PathResolver::checkComponent(const QString &component)
{
    // NUL is refused because it would cut the name short once encoded for C calls.
    static const QList<QChar> forbidden{u'/', u'\\', u':', QChar(0)};
    const bool special = component.isEmpty() || component == u"." || component == u"..";
    const bool broken = std::any_of(forbidden.cbegin(), forbidden.cend(),
                                    [&](QChar c) { return component.contains(c); });
    if (special || broken)
        throw HostError(QStringLiteral("bad_args: ") + component);
}

QString PathResolver::join(const QString &folder, const QString &name)
{
    // join("/", "a") gives "/a" and join("/x", "a") gives "/x/a", never a doubled slash.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A link inside a picked folder could lead anywhere, so it is never followed.
// An entry that cannot be examined is left to the operation to report.
void PathResolver::refuseLink(const QString &path)
{
    struct stat st;
    // A failed lstat is ignored here; the operation that follows reports the missing entry.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        throwOsError(ELOOP);
}
