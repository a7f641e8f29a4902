// SPDX-License-Identifier: MIT
#pragma once

// Byte-level helpers of the text file parsers. Every field format is plain ASCII,
// so fields are read straight from the UTF-8 bytes; only lines that end up in a
// warning are decoded.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <climits>
#include <cstring>
#include <optional>

namespace formatbytes {

inline QByteArrayView withoutBom(QByteArrayView bytes)
{
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB && uchar(bytes[2]) == 0xBF)
        return bytes.sliced(3);
    return bytes;
}

// The LF-separated lines of a text, each without a CR just before its end; an
// LF at the very end does not begin a further line, and an empty text has none.
class LineReader
{
public:
    explicit LineReader(QByteArrayView text)
        : m_pos(text.data())
        , m_end(text.data() + text.size())
    {
    }

    bool next(QByteArrayView &line)
    {
        if (m_pos >= m_end)
            return false;
        const auto *lf = static_cast<const char *>(std::memchr(m_pos, '\n', size_t(m_end - m_pos)));
        const char *stop = lf ? lf : m_end;
        if (stop > m_pos && stop[-1] == '\r')
            --stop;
        line = QByteArrayView(m_pos, stop - m_pos);
        m_pos = lf ? lf + 1 : m_end;
        return true;
    }

private:
    const char *m_pos;
    const char *m_end;
};

// The ASCII characters QChar::isSpace accepts.
inline bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Trims the field of surrounding whitespace (Unicode whitespace included); false
// when what remains is not all ASCII, as such a field matches no format.
// `scratch` holds the result when the slow path had to decode it.
bool trimAsciiSlow(QByteArrayView &field, QByteArray &scratch);

inline bool trimAscii(QByteArrayView &field, QByteArray &scratch)
{
    if (!field.isEmpty()) {
        const uchar first = uchar(field.front());
        const uchar last = uchar(field.back());
        if (first < 0x80 && last < 0x80 && !isAsciiSpace(char(first)) && !isAsciiSpace(char(last)))
            return true;
    }
    return trimAsciiSlow(field, scratch);
}

// One or more ASCII digits whose value fits an int.
inline std::optional<int> digitsValue(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    return int(value);
}

inline bool allDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// How a one-digit fraction counts in a millimetre value.
enum class OneDigitFraction { Tenths, Hundredths };

// Millimetres as digits, optionally "." and one or two digits, in hundredths of
// a millimetre; nothing when the text does not match or the value overflows.
inline std::optional<int> hundredths(QByteArrayView text, OneDigitFraction oneDigit, bool *oneDigitFraction = nullptr)
{
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    if (whole.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : whole) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > INT_MAX / 100)
            return std::nullopt;
    }
    value *= 100;
    bool single = false;
    if (dot >= 0) {
        const QByteArrayView fraction = text.sliced(dot + 1);
        if (fraction.isEmpty() || fraction.size() > 2 || !isDigit(fraction[0]))
            return std::nullopt;
        if (fraction.size() == 2) {
            if (!isDigit(fraction[1]))
                return std::nullopt;
            value += (fraction[0] - '0') * 10 + (fraction[1] - '0');
        } else {
            single = true;
            value += (fraction[0] - '0') * (oneDigit == OneDigitFraction::Tenths ? 10 : 1);
        }
    }
    if (value > INT_MAX)
        return std::nullopt;
    if (oneDigitFraction)
        *oneDigitFraction = single;
    return int(value);
}

// "dd<sep>dd<sep>dd".
inline bool isTwoDigitTriple(QByteArrayView text, char separator)
{
    return text.size() == 8 && isDigit(text[0]) && isDigit(text[1]) && text[2] == separator && isDigit(text[3])
        && isDigit(text[4]) && text[5] == separator && isDigit(text[6]) && isDigit(text[7]);
}

// YY.MM.DD as 20YY-MM-DD.
inline std::optional<QString> dateField(QByteArrayView text)
{
    if (!isTwoDigitTriple(text, '.'))
        return std::nullopt;
    QString out(10, Qt::Uninitialized);
    QChar *o = out.data();
    o[0] = u'2';
    o[1] = u'0';
    o[2] = QLatin1Char(text[0]);
    o[3] = QLatin1Char(text[1]);
    o[4] = u'-';
    o[5] = QLatin1Char(text[3]);
    o[6] = QLatin1Char(text[4]);
    o[7] = u'-';
    o[8] = QLatin1Char(text[6]);
    o[9] = QLatin1Char(text[7]);
    return out;
}

// hh:mm:ss as it stands.
inline std::optional<QString> timeField(QByteArrayView text)
{
    if (!isTwoDigitTriple(text, ':'))
        return std::nullopt;
    return QString::fromLatin1(text);
}

// Number of LF bytes.
qint64 countLineFeeds(QByteArrayView bytes);

} // namespace formatbytes
