// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// The virtual gauge's own view of the protocol v2 wire: its tokenizer, the
// request it received and the answer lines it writes. Deliberately independent
// of the program's link code, so that a fault on one side cannot hide in the other.

// Ordered key=value fields of an answer or event line.
using SimFields = QList<std::pair<QString, QString>>;

// Splits a line into tokens: spaces separate, double quotes group, a backslash
// inside quotes takes the next character literally. Nothing for a quote never closed.
std::optional<QStringList> simTokens(QStringView line);

// A value as the gauge writes it: bare when safe, else quoted with escapes.
QString simQuote(const QString &value);

// One request line "id command argument…" (and, for fwud_data, the bytes after it).
struct SimRequest
{
    int id = 0;
    QString command;
    QStringList args;               // every token after the command, unquoted
    QHash<QString, QString> fields; // the key=value arguments among them
    QByteArray payload;

    // Parses a request line; nothing when it is not one.
    static std::optional<SimRequest> parse(QStringView line);
};

// The answer to one request, written line by line to the link.
class SimAnswer
{
public:
    using Send = std::function<void(const QByteArray &)>;

    // `lineEnd` is "\n", or "\r\n" for a gauge that ends its lines that way.
    SimAnswer(int id, Send send, QByteArray lineEnd = QByteArrayLiteral("\n"));

    void row(const SimFields &fields);
    void ok(const SimFields &fields = {});
    void err(const QString &code, const QString &detail = QString());
    // A BIN header and the block; `corrupt` flips one byte after the CRC was taken.
    void bin(const QByteArray &block, bool corrupt = false);

    bool finished() const { return m_finished; }

private:
    void line(const QString &text);

    int m_id;
    Send m_send;
    QByteArray m_lineEnd;
    bool m_finished = false;
};

// An event line "! name field…".
QByteArray simEventLine(const QString &name, const SimFields &fields, const QByteArray &lineEnd = QByteArrayLiteral("\n"));
