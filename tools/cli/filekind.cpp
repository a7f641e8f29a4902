/*
 * Picks how a measurement file is read when no kind is given. The ".scan" extension wins;
 * otherwise the first field of the file's first 64 bytes decides between "b" and "metr".
 */
#include "filekind.h"

QString guessKind(const QString &path, const QByteArray &bytes)
{
    if (path.endsWith(QLatin1String(".scan"), Qt::CaseInsensitive))
        return QStringLiteral("a");
    QByteArray head = bytes.left(64);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    // Without a semicolon, indexOf answers -1 and left(-1) keeps the whole head, so the
    // contains(';') test is what stops a bare "B-Scan" from counting.
    const QByteArray first = head.left(head.indexOf(';')).trimmed();
    return first.compare("B-Scan", Qt::CaseInsensitive) == 0 && head.contains(';') ? QStringLiteral("b")
                                                                                   : QStringLiteral("metr");
}
