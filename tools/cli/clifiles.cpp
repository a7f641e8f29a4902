// SPDX-License-Identifier: MIT
#include "clifiles.h"

#include "apperror.h"
#include "clitext.h"
#include "localization.h"
#include "regularfileread.h"

// Picks the parser for a file when --kind is absent. A ".scan" suffix wins before any byte is
// read; otherwise only the first 64 bytes are looked at. For example, "b-scan ;..." trims to
// "b-scan", matches regardless of case and gives "b".
QString guessKind(const QString &path, const QByteArray &bytes)
{
    if (path.endsWith(QLatin1String(".scan"), Qt::CaseInsensitive))
        return QStringLiteral("a");
    QByteArray head = bytes.left(64);
    // Drops a UTF-8 byte order mark so it does not become part of the first field and spoil the
    // comparison.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray first = head.left(head.indexOf(';')).trimmed();
    // The separator check is needed because indexOf returns -1 when there is no ';', and left(-1)
    // then keeps the whole head. Without it, a head that is exactly "B-Scan" would count as a
    // B-scan.
    return first.compare("B-Scan", Qt::CaseInsensitive) == 0 && head.contains(';') ? QStringLiteral("b") : QStringLiteral("metr");
}

QByteArray readWholeFile(const QByteArray &nativePath, const QString &path)
{
    // nativePath is only used to open the file; path is only used in the messages.
    RegularFileRead file = RegularFileRead::read(nativePath);
    switch (file.status) {
    case RegularFileRead::Status::Read:
        return std::move(file.bytes);
    case RegularFileRead::Status::NotRegular:
        throw AppError(translate(QStringLiteral("cli.err.notRegular"), {{QStringLiteral("file"), path}}));
    case RegularFileRead::Status::TooLarge:
        throw AppError(translate(QStringLiteral("cli.err.tooLarge"), {{QStringLiteral("file"), path},
                                                                      {QStringLiteral("size"), file.size},
                                                                      {QStringLiteral("limit"), RegularFileRead::kMaxSize}}));
    case RegularFileRead::Status::Failed:
        break;
    }
    // Failed leaves the switch and reaches this throw, which carries the system's own reason.
    throw AppError(translate(QStringLiteral("cli.err.read"), {{QStringLiteral("file"), path}, {QStringLiteral("reason"), osReason(file.error)}}));
}

QString projectOperand(const QString &operand)
{
    // Reverses projectName in the output code: the root's "/" becomes the empty project name.
    return operand == QLatin1String("/") ? QString() : operand;
}
