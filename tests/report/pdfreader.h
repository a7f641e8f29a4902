// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A PDF read back with poppler-utils, as a client's viewer would read it.
namespace pdf {

inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text in reading order, columns kept on their lines; `page` 0 for every page.
inline QString text(const QString &path, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments += {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)};
    return run(QStringLiteral("pdftotext"), arguments + QStringList{path, QStringLiteral("-")});
}

// A field of pdfinfo ("Pages", "Page size").
inline QString info(const QString &path, const QString &field)
{
    for (const QString &line : run(QStringLiteral("pdfinfo"), {path}).split(u'\n')) {
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

inline int pages(const QString &path)
{
    return info(path, QStringLiteral("Pages")).toInt();
}

// The rows of pdffonts' table (after its two heading lines).
inline QStringList fonts(const QString &path)
{
    return run(QStringLiteral("pdffonts"), {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
}

// The rows of pdfimages -list for one page (after its two heading lines).
inline QStringList images(const QString &path, int page)
{
    const QString p = QString::number(page);
    return run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("-f"), p, QStringLiteral("-l"), p, path})
        .split(u'\n', Qt::SkipEmptyParts)
        .mid(2);
}

// The line of `text` that starts with `label` (spaces before it allowed), simplified.
inline QString lineOf(const QString &text, const QString &label)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.trimmed().startsWith(label))
            return line.simplified();
    }
    return {};
}

} // namespace pdf
