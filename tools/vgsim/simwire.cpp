// SPDX-License-Identifier: MIT
#include "simwire.h"

#include "crc32.h"

#include <QRegularExpression>
#include <algorithm>

std::optional<QStringList> simTokens(QStringView line)
{
    QStringList tokens;
    QString token;
    bool inToken = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // A backslash inside quotes adds the next character as it is, so `"a\"b"` gives the
            // token a"b; an unquoted backslash is an ordinary character.
            if (c == u'\\' && i + 1 < line.size())
                token += line[++i];
            else if (c == u'"')
                quoted = false;
            else
                token += c;
        } else if (c == u' ') {
            if (inToken)
                tokens.append(std::exchange(token, QString()));
            inToken = false;
        } else {
            // An opening quote also starts a token, so `""` yields one empty token rather than
            // none.
            inToken = true;
            if (c == u'"')
                quoted = true;
            else
                token += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inToken)
        tokens.append(token);
    return tokens;
}

QString simQuote(const QString &value)
{
    // Bare means printable ASCII other than quote, backslash and '=', so "a=b" becomes "\"a=b\""
    // and cannot be read back as a field; an empty value is always quoted.
    const bool bare = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() >= 33 && c.unicode() <= 126 && c != u'"' && c != u'\\' && c != u'=';
    });
    if (bare)
        return value;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

std::optional<SimRequest> SimRequest::parse(QStringView line)
{
    static const QRegularExpression idPattern(QStringLiteral("^[1-9][0-9]{0,4}$"));
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z][a-z0-9_]*$"));
    const std::optional<QStringList> tokens = simTokens(line);
    // The id must be 1 to 5 digits without a leading zero, and the request needs at least a
    // command.
    if (!tokens || tokens->size() < 2 || !idPattern.match(tokens->at(0)).hasMatch())
        return std::nullopt;
    SimRequest request;
    request.id = tokens->at(0).toInt();
    // Five digits allow up to 99999, but only ids up to 65535 are accepted.
    if (request.id > 65535)
        return std::nullopt;
    request.command = tokens->at(1);
    request.args = tokens->mid(2);
    for (const QString &arg : std::as_const(request.args)) {
        const qsizetype equals = arg.indexOf(u'=');
        // A token becomes a field only if the part before its first '=' is a valid key; it also
        // stays in args either way.
        if (equals > 0 && keyPattern.match(arg.left(equals)).hasMatch())
            request.fields.insert(arg.left(equals), arg.mid(equals + 1));
    }
    return request;
}

namespace {

QString fieldsText(const SimFields &fields)
{
    QString text;
    for (const auto &[key, value] : fields)
        text += u' ' + key + u'=' + (value.isEmpty() ? QString() : simQuote(value));
    return text;
}

} // namespace

SimAnswer::SimAnswer(int id, Send send, QByteArray lineEnd)
    : m_id(id)
    , m_send(std::move(send))
    , m_lineEnd(std::move(lineEnd))
{
}

void SimAnswer::row(const SimFields &fields)
{
    line(QStringLiteral("*") + fieldsText(fields));
}

void SimAnswer::ok(const SimFields &fields)
{
    line(QStringLiteral("OK") + fieldsText(fields));
    // Only ok and err finish an answer; rows and BIN blocks may be followed by more lines.
    m_finished = true;
}

void SimAnswer::err(const QString &code, const QString &detail)
{
    line(QStringLiteral("ERR ") + code + (detail.isEmpty() ? QString() : u' ' + simQuote(detail)));
    m_finished = true;
}

void SimAnswer::bin(const QByteArray &block, bool corrupt)
{
    // The CRC is written as 8 lowercase hex digits, zero-padded.
    const QString crc = QStringLiteral("%1").arg(Crc32::of(block), 8, 16, QLatin1Char('0'));
    line(QStringLiteral("BIN %1 %2").arg(block.size()).arg(crc));
    QByteArray sent = block;
    // The header already carries the CRC of the true block, so the flipped middle byte (index 5 of
    // a 10-byte block, XOR 0x5a) gives a checksum mismatch on the receiving side.
    if (corrupt && !sent.isEmpty())
        sent[sent.size() / 2] = char(sent[sent.size() / 2] ^ 0x5a);
    m_send(sent);
}

void SimAnswer::line(const QString &text)
{
    m_send(QByteArray::number(m_id) + ' ' + text.toUtf8() + m_lineEnd);
}

QByteArray simEventLine(const QString &name, const SimFields &fields, const QByteArray &lineEnd)
{
    return "! " + name.toUtf8() + fieldsText(fields).toUtf8() + lineEnd;
}
