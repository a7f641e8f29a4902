// SPDX-License-Identifier: MIT
#include "xlsx.h"

#include "bytesink.h"
#include "xlsxbook.h"

#include <algorithm>

namespace {

// Days from 0000-03-01-based civil calendar (proleptic Gregorian) to 1970-01-01.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counts years from March, so February and its leap day close the year; January and February
    // are moved into the previous year.
    y -= m <= 2;
    // Splits into 400-year eras of 146097 days each; the subtraction makes the division round down
    // for negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    // Day of the March-based year: the formula gives each month's first day, e.g. March gives 0
    // and April gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as 0.
    return era * 146097 + qint64(doe) - 719468;
}

// The spreadsheet's day 0; as daysFromCivil counts from 1970-01-01, this is negative, and
// 1970-01-01 becomes serial 25569.
const qint64 kSerialEpoch = daysFromCivil(1899, 12, 30);

inline int digit(char16_t c)
{
    return (c >= u'0' && c <= u'9') ? c - u'0' : -1;
}

// Reads `count` decimal digits at `s`, or -1.
int digits(const char16_t *s, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = digit(s[i]);
        if (d < 0)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// Keeps at most `length` UTF-16 units, dropping a high surrogate left without its pair at the cut.
QString cutName(const QString &name, qsizetype length)
{
    if (name.size() <= length)
        return name;
    QString cut = name.left(length);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

XlsxTypeInfo xlsxTypeInfo(XlsxColumnType type)
{
    switch (type) {
    case XlsxColumnType::Text: return {'0', 12, false};
    case XlsxColumnType::Int: return {'2', 8, true};
    case XlsxColumnType::Num1: return {'3', 10, true};
    case XlsxColumnType::Num2: return {'4', 10, true};
    case XlsxColumnType::Num3: return {'5', 10, true};
    case XlsxColumnType::Date: return {'6', 11, false};
    case XlsxColumnType::Time: return {'7', 10, false};
    case XlsxColumnType::DateTime: return {'8', 24, false};
    }
    // Reached only for a value outside the enumerators, which is then treated as Text.
    return {'0', 12, false};
}

QByteArray xlsxColumnLetters(int index)
{
    QByteArray letters;
    // Bijective base 26 with no zero digit: index 27 gives n = 28, first 'B' from 27 % 26, then n
    // = 1 gives 'A', so "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

QString xlsxSheetName(const QString &wished, QSet<QString> &taken)
{
    // Sheet names are limited to 31 characters.
    constexpr qsizetype kMaxLength = 31;
    // What XML cannot hold goes first, so that the name is made unique as it is written.
    QString name = wished;
    name.removeIf([](QChar c) { return ByteSink::droppedControl(c.unicode()); });
    for (QChar &c : name) {
        switch (c.unicode()) {
        case u'[': case u']': case u':': case u'*': case u'?': case u'/': case u'\\':
            c = u'_';
        }
    }
    // Apostrophes are stripped from both ends only; inner ones stay and are doubled where a
    // reference quotes the name.
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name.at(from) == u'\'')
        ++from;
    while (to > from && name.at(to - 1) == u'\'')
        --to;
    name = name.mid(from, to - from).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    name = cutName(name, kMaxLength);
    QString unique = name;
    // Compared in lower case, so "Data" and "DATA" clash; a taken "Data" makes the next one "Data
    // (2)", and a 31-character name is cut to 27 before " (2)" so the result stays within the
    // limit.
    for (int k = 2; taken.contains(unique.toLower()); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        unique = cutName(name, kMaxLength - suffix.size()) + suffix;
    }
    taken.insert(unique.toLower());
    return unique;
}

QStringList xlsxSheetNames(const QStringList &wished)
{
    QSet<QString> taken;
    QStringList names;
    for (const QString &w : wished)
        names.append(xlsxSheetName(w, taken));
    return names;
}

double xlsxColumnWidth(const XlsxColumn &column)
{
    if (column.width)
        return *column.width;
    // At least the type's default, widened to the header's length plus 2 up to 40: a Num1 column
    // headed "Temperature" gets 13.
    return std::max(xlsxTypeInfo(column.type).defaultWidth, std::min(40.0, double(column.header.size() + 2)));
}

std::optional<double> xlsxDateSerial(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const char16_t *s = text.utf16();
    const int y = digits(s, 4);
    const int m = digits(s + 5, 2);
    const int d = digits(s + 8, 2);
    // Any day from 1 to 31 passes for any month; "2024-01-15" gives 45292 for the 1st plus 14, so
    // 45306.
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    // Days past the month's end count on into the next month.
    return double(daysFromCivil(y, unsigned(m), 1) + (d - 1) - kSerialEpoch);
}

std::optional<double> xlsxTimeSerial(QStringView text)
{
    const qsizetype n = text.size();
    // Lengths 4 and 7 mean a one-digit hour ("9:05", "9:05:30"), 5 and 8 two digits; any other
    // length is rejected.
    const qsizetype hourDigits = (n == 4 || n == 7) ? 1 : (n == 5 || n == 8) ? 2 : 0;
    if (hourDigits == 0 || text[hourDigits] != u':')
        return std::nullopt;
    const char16_t *s = text.utf16();
    const int h = digits(s, int(hourDigits));
    const int m = digits(s + hourDigits + 1, 2);
    int sec = 0;
    // Exactly six units after the hour digits means ":MM:SS".
    if (n - hourDigits == 6) {
        if (text[hourDigits + 3] != u':')
            return std::nullopt;
        sec = digits(s + hourDigits + 4, 2);
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return std::nullopt;
    // "12:30" gives 45000 / 86400, about 0.5208.
    return (h * 3600 + m * 60 + sec) / 86400.0;
}

std::optional<double> xlsxDateTimeSerial(const QDateTime &dt)
{
    if (!dt.isValid())
        return std::nullopt;
    // Converted to local time first, so the serial holds the wall-clock time of the machine
    // running the export.
    const QDateTime local = dt.toLocalTime();
    const QDate date = local.date();
    const int msOfDay = local.time().msecsSinceStartOfDay();
    // QDate has no year 0, so year -1 (1 BC) is passed as year 0 of the proleptic calendar used
    // here.
    const qint64 days = daysFromCivil(date.year() < 0 ? date.year() + 1 : date.year(), unsigned(date.month()),
                                      unsigned(date.day()))
                        - kSerialEpoch;
    // Milliseconds are kept as a fraction of a second: 12:00:00.500 gives 43200.5 / 86400, about
    // 0.500006.
    return double(days) + (msOfDay / 1000 + (msOfDay % 1000) / 1000.0) / 86400.0;
}

QByteArray buildXlsx(const QList<XlsxSheet> &sheets)
{
    // An empty list leaves the book without sheets, so finish throws.
    XlsxBook book;
    for (const XlsxSheet &sheet : sheets)
        book.addSheet(sheet);
    return book.finish();
}
