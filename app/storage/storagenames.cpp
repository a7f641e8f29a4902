// SPDX-License-Identifier: MIT
#include "storagenames.h"

#include "localization.h"

#include <QLocale>
#include <vector>

namespace {

// Compares against already lowered names, so callers must pass lowerName() output.
bool isReservedLower(const QString &lower)
{
    return lower == u"a-scan" || lower == u"b-scan" || lower == u"lost.dir";
}

// Only ASCII 0–9 counts; other Unicode digits are rejected.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<NameError> validateName(const QString &name, NameKind kind)
{
    // The rules are checked in order and the first failing one is reported; for example, ".a "
    // gives LeadingDot, not Trailing.
    if (name.isEmpty())
        return NameError::Empty;
    // The limit is on UTF-8 bytes, not characters: 32 Cyrillic letters take 64 bytes and are
    // TooLong.
    if (name.toUtf8().size() > 63)
        return NameError::TooLong;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Rejects control characters up to 0x1F, DEL and the nine characters in the list.
        if (u <= 0x1F || u == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            return NameError::BadChar;
    }
    if (name.startsWith(u'.'))
        return NameError::LeadingDot;
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return NameError::Trailing;
    // Reserved names apply only to projects, and the comparison ignores case, so "A-Scan" is
    // refused as a project but allowed as a file.
    if (kind == NameKind::Project && isReservedLower(lowerName(name)))
        return NameError::Reserved;
    return std::nullopt;
}

QString nameErrorKey(NameError error)
{
    switch (error) {
    case NameError::Empty:
        return QStringLiteral("empty");
    case NameError::TooLong:
        return QStringLiteral("too_long");
    case NameError::BadChar:
        return QStringLiteral("bad_char");
    case NameError::LeadingDot:
        return QStringLiteral("leading_dot");
    case NameError::Trailing:
        return QStringLiteral("trailing");
    case NameError::Reserved:
        return QStringLiteral("reserved");
    }
    // Reached only for a value outside the enum; it yields an empty key.
    return {};
}

QString nameErrorText(NameError error)
{
    return translate(QStringLiteral("name.") + nameErrorKey(error));
}

QString lowerName(const QString &name)
{
    // A fixed Ukrainian locale makes case folding independent of the user's locale; the static is
    // built once.
    static const QLocale ukrainian(QLocale::Ukrainian, QLocale::Ukraine);
    return ukrainian.toLower(name);
}

bool sameName(const QString &a, const QString &b)
{
    return lowerName(a) == lowerName(b);
}

bool isProjectFolder(const QString &name)
{
    // Hidden folders (leading dot), the reserved scan folders and the two system folders are not
    // projects.
    if (name.startsWith(u'.'))
        return false;
    const QString lower = lowerName(name);
    return !isReservedLower(lower) && lower != u"system volume information" && lower != u"$recycle.bin";
}

QString withCsvExtension(const QString &name)
{
    // The extension check ignores case, so "X.CSV" is kept as is and no second extension is added.
    if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".csv");
}

QString withoutCsvExtension(const QString &name)
{
    return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString projectDisplayName(const QString &project)
{
    return project.isEmpty() ? translate(QStringLiteral("storage.noProject")) : project;
}

// Counts names made of ASCII digits followed by `suffix` (ignoring case), marking numbers 0–9999.
// It returns one past the largest; only when 9999 is taken does it look for the smallest free
// number from 1. Example: {"0001.csv", "0003.csv"} → 4; {"0001.csv", "9999.csv"} → 2; all taken →
// 1.
int nextFreeNumber(const QStringList &names, const QString &suffix)
{
    constexpr int limit = 9999;
    std::vector<bool> taken(limit + 1, false);
    int largest = 0;
    for (const QString &name : names) {
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(name).first(name.size() - suffix.size());
        int number = 0;
        bool ok = true;
        for (const QChar c : digits) {
            if (!isAsciiDigit(c)) {
                ok = false;
                break;
            }
            number = number * 10 + (c.unicode() - u'0');
            // Stops early so a long run of digits cannot overflow `number`; such a name is
            // skipped.
            if (number > limit)
                break; // above the limit: ignored whatever follows
        }
        if (!ok || number > limit)
            continue;
        taken[size_t(number)] = true;
        largest = std::max(largest, number);
    }
    if (largest < limit)
        return largest + 1;
    for (int number = 1; number <= limit; ++number) {
        if (!taken[size_t(number)])
            return number;
    }
    return 1;
}

QString numberedName(int number, const QString &suffix)
{
    // Zero-pads to at least four digits: 7 with ".csv" gives "0007.csv". The width is a minimum,
    // so 12345 stays five digits.
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')) + suffix;
}

std::optional<QString> scanTimeFromName(const QString &name)
{
    // Needs twelve ASCII digits and a '.' at index 12. The pairs become a date and time with "20"
    // before the year: "240315093012.x" gives "2024-03-15T09:30:12". The values are not
    // range-checked.
    if (name.size() < 13 || name.at(12) != u'.')
        return std::nullopt;
    for (int i = 0; i < 12; ++i) {
        if (!isAsciiDigit(name.at(i)))
            return std::nullopt;
    }
    const auto pair = [&name](int at) { return QStringView(name).sliced(at, 2); };
    return QStringLiteral("20%1-%2-%3T%4:%5:%6")
        .arg(pair(0), pair(2), pair(4), pair(6), pair(8), pair(10));
}
