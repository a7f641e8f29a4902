// SPDX-License-Identifier: MIT
#include "clitext.h"

#include "localization.h"
#include "oserrortext.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

QByteArray visible(QByteArray utf8)
{
    // Returns the input untouched when it has no control bytes. "a", ESC, "b" becomes a\x1bb, and
    // the bytes C2 85 become \x85, both bytes being consumed.
    static const char hex[] = "0123456789abcdef";
    const auto isControl = [](uchar c) { return c < 0x20 || c == 0x7f; };
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        // C1 controls are U+0080..U+009F: C2 80..C2 9F in UTF-8.
        const bool c1 = c == 0xc2 && i + 1 < utf8.size() && uchar(utf8[i + 1]) >= 0x80 && uchar(utf8[i + 1]) <= 0x9f;
        if (!isControl(c) && !c1)
            continue;
        const uchar code = c1 ? uchar(utf8[i + 1]) : c;
        out += QByteArrayView(utf8).sliced(copied, i - copied);
        out += "\\x";
        out += hex[code >> 4];
        out += hex[code & 0xf];
        i += c1;
        copied = i + 1;
    }
    // copied stays 0 only when nothing was escaped, because any escape sets it to at least 1.
    if (copied == 0)
        return utf8;
    out += QByteArrayView(utf8).sliced(copied);
    return out;
}

namespace {

// Holds the first errno seen on standard output. Later failures never replace it, and failures on
// other streams are not recorded.
int g_standardOutputError = 0;

void noteStandardOutputError(std::FILE *stream)
{
    if (stream == stdout && g_standardOutputError == 0)
        g_standardOutputError = errno != 0 ? errno : EIO;
}

} // namespace

void printLine(const QString &line, std::FILE *stream)
{
    writeTo(stream, visible(line.toUtf8()) + '\n');
}

void writeTo(std::FILE *stream, QByteArrayView bytes)
{
    // errno is cleared first, so a short write that sets no errno is recorded as EIO rather than
    // as some earlier error.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()))
        noteStandardOutputError(stream);
}

int standardOutputError()
{
    errno = 0;
    // Both the flush and the stream's error flag count, so a write failure that was buffered
    // earlier also shows up here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteStandardOutputError(stdout);
    return g_standardOutputError;
}

QString outputErrorText(int err)
{
    return translate(QStringLiteral("cli.err.output"), {{QStringLiteral("reason"), osReason(err)}});
}

QString osReason(int err)
{
    // EACCES and EPERM share a text, as do ENOSPC and EDQUOT; any other errno is shown in the
    // system's own words.
    static const QHash<int, const char *> named{{ENOENT, "cli.os.notFound"}, {ENOTDIR, "cli.os.notFolder"},
                                                {EISDIR, "cli.os.isFolder"}, {EACCES, "cli.os.denied"},
                                                {EPERM, "cli.os.denied"},    {EROFS, "cli.os.readOnly"},
                                                {ENOSPC, "cli.os.full"},     {EDQUOT, "cli.os.full"},
                                                {EIO, "cli.os.io"}};
    const char *key = named.value(err);
    return key ? translate(QString::fromLatin1(key)) : osErrorText(err);
}

char *formatMillimetres(char *out, qint64 hundredths)
{
    // The decimal sign is read once, on the first call, and reused for the rest of the run.
    static const QByteArray sign = QString(Localization::instance().decimalSign()).toUtf8();
    if (hundredths < 0)
        *out++ = '-';
    const qint64 magnitude = std::abs(hundredths);
    // The sign and the integer part come first, then two digits from the remainder. For -1234 this
    // gives "-12", the sign and "34"; for 5 it gives "0", the sign and "05".
    out = std::to_chars(out, out + 20, magnitude / 100).ptr;
    out = std::copy(sign.cbegin(), sign.cend(), out);
    *out++ = char('0' + magnitude % 100 / 10);
    *out++ = char('0' + magnitude % 10);
    return out;
}

void printFields(const QJsonObject &object, const QString &indent)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Arrays print as comma-joined strings, and keys are padded to 12 characters so the values
        // line up.
        const QString value = it->isArray() ? it->toVariant().toStringList().join(QLatin1Char(','))
                                            : it->toVariant().toString();
        printLine(indent + it.key().leftJustified(12) + value);
    }
}
