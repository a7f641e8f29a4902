// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Turns a request's root and path components into the path they name, so that
// no request reaches outside a picked folder.
class PathResolver
{
public:
    explicit PathResolver(QStringList roots);

    // Throws HostError "denied: folder not opened" when `root` is not one of the
    // roots (exact text), "bad_args: <component>" for a component that breaks the
    // rule of checkComponent, and the mapped ELOOP error when an entry below the
    // root, on the way or at the end, is a symbolic link.
    QString resolve(const QString &root, const QStringList &path) const;

    // Throws HostError "bad_args: <component>" unless `component` names one entry:
    // not empty, ".", ".." and free of "/", "\", ":" and NUL.
    static void checkComponent(const QString &component);

    static QString join(const QString &folder, const QString &name);

private:
    static void refuseLink(const QString &path);

    QStringList m_roots;
};
