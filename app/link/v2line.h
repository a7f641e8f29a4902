// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The line grammar of protocol v2: request lines the program writes and the
// answer, row, binary-header and event lines the gauge sends.

// Named fields of a line; a repeated key keeps its last value.
using V2Fields = QHash<QString, QString>;

// One received line, parsed.
struct V2Line
{
    enum class Kind { NotProtocol, Event, Ok, Row, Err, Bin };

    Kind kind = Kind::NotProtocol;
    int id = -1;      // answers: 0 to 65535
    QString name;     // events
    V2Fields fields;  // events, OK and rows
    QString code;     // ERR
    std::optional<QString> detail; // ERR
    qint64 binLength = 0;          // BIN
    std::uint32_t binCrc = 0;      // BIN
};

// Longest binary block a header may announce; a larger length makes the header
// not protocol, so a corrupted header cannot swallow the stream for long.
inline constexpr qint64 kV2MaxBinLength = 1024 * 1024;

// Splits a line into tokens (spaces separate, double quotes group, a backslash
// inside quotes escapes); nothing when a quote is never closed.
std::optional<QList<QByteArray>> tokenizeV2Line(QByteArrayView line);
// The fields among `tokens` from `first` on; tokens that are not fields are skipped.
V2Fields parseV2Fields(const QList<QByteArray> &tokens, qsizetype first = 0);
// A line without its line feed (a trailing carriage return is allowed).
V2Line parseV2Line(QByteArrayView line);
V2Line parseV2Line(const QString &line);
inline V2Line parseV2Line(const QByteArray &line)
{
    return parseV2Line(QByteArrayView(line));
}

// A field read as a decimal number; absent when missing, empty or not a number.
std::optional<qint64> v2Number(const V2Fields &fields, const QString &key);
qint64 v2Number(const V2Fields &fields, const QString &key, qint64 fallback);
// The same for a number that fits an int; absent when it does not.
std::optional<int> v2Int(const V2Fields &fields, const QString &key);
// A field that is present and not empty.
std::optional<QString> v2Text(const V2Fields &fields, const QString &key);
// "1" means true.
bool v2Flag(const V2Fields &fields, const QString &key);

// CRC-32 as the protocol writes it: eight lower-case hexadecimal digits.
QByteArray v2CrcText(std::uint32_t crc);

// One argument of a request, encoded for the wire.
class V2Arg
{
public:
    V2Arg(int number);
    V2Arg(qint64 number);
    // A text: bare when it is safe, else quoted with backslash escapes.
    V2Arg(const QString &text);
    // Written verbatim (key=value pairs, date-times, CRC texts).
    static V2Arg raw(const QByteArray &bytes);

    const QByteArray &wire() const { return m_wire; }

private:
    V2Arg() = default;
    QByteArray m_wire;
};

// The request line without its line feed: id, command word and arguments.
QByteArray encodeV2Request(int id, const QString &command, const QList<V2Arg> &args);
