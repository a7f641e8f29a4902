// SPDX-License-Identifier: MIT
#include "v2line.h"

#include <limits>

namespace {

// The key must start with a lower-case letter and may go on with lower-case letters, digits and
// underscores, so "a1_b" passes while "1a", "A" and an empty key fail.
bool isFieldKey(QByteArrayView key)
{
    if (key.isEmpty() || key[0] < 'a' || key[0] > 'z')
        return false;
    for (char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// An empty text is not digits, so an empty token never parses as a number.
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "0", or up to five digits without a leading zero, at most 65535.
std::optional<int> parseId(QByteArrayView token)
{
    // The length check keeps toInt in range, and a leading zero is refused so each id has one
    // spelling: "0" passes, "007" fails, and "99999" passes here but fails the 65535 limit below.
    if (!isDigits(token) || token.size() > 5 || (token.size() > 1 && token[0] == '0'))
        return std::nullopt;
    const int id = token.toInt();
    if (id > 65535)
        return std::nullopt;
    return id;
}

std::optional<qint64> parseBinLength(QByteArrayView token)
{
    // Nine digits cannot overflow qint64; leading zeros are allowed here, so "0001" reads as 1
    // before the kV2MaxBinLength cap.
    if (!isDigits(token) || token.size() > 9)
        return std::nullopt;
    const qint64 length = token.toLongLong();
    if (length > kV2MaxBinLength)
        return std::nullopt;
    return length;
}

std::optional<std::uint32_t> parseCrcText(QByteArrayView token)
{
    // Only eight lower-case hexadecimal digits pass, the form v2CrcText writes; "ABCDEF01" fails.
    if (token.size() != 8)
        return std::nullopt;
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return std::uint32_t(token.toULong(nullptr, 16));
}

// A quoted part starting after its opening quote at `i`; moves `i` past the
// closing quote. False when the quote never closes.
bool appendQuoted(QByteArrayView line, qsizetype &i, QByteArray &token)
{
    const qsizetype n = line.size();
    while (i < n) {
        const char c = line[i++];
        if (c == '"')
            return true;
        // A backslash takes the next byte literally; a backslash as the last byte leaves the quote
        // unclosed.
        if (c == '\\') {
            if (i >= n)
                return false;
            token.append(line[i++]);
        } else {
            token.append(c);
        }
    }
    return false;
}

// Bare text is printable ASCII without a quote, backslash or '=', so toLatin1 loses nothing and
// the gauge cannot read it as a key=value field; empty text is not bare and goes out as "".
bool isBareText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 33 || u > 126 || u == '"' || u == '\\' || u == '=')
            return false;
    }
    return true;
}

// Only the quote and the backslash are escaped; spaces and non-ASCII UTF-8 bytes pass inside the
// quotes unchanged.
QByteArray quoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray wire;
    wire.reserve(utf8.size() + 2);
    wire.append('"');
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            wire.append('\\');
        wire.append(c);
    }
    wire.append('"');
    return wire;
}

// The caller has checked for at least two tokens. "OK" and "*" carry fields, ERR needs a code and
// may have a detail, and BIN needs a valid length and CRC.
V2Line answerLine(int id, const QList<QByteArray> &tokens)
{
    V2Line line;
    line.id = id;
    const QByteArray &word = tokens[1];
    if (word == "OK" || word == "*") {
        line.kind = word == "OK" ? V2Line::Kind::Ok : V2Line::Kind::Row;
        line.fields = parseV2Fields(tokens, 2);
    } else if (word == "ERR" && tokens.size() >= 3) {
        line.kind = V2Line::Kind::Err;
        line.code = QString::fromUtf8(tokens[2]);
        if (tokens.size() >= 4)
            line.detail = QString::fromUtf8(tokens[3]);
    } else if (word == "BIN" && tokens.size() >= 4) {
        const auto length = parseBinLength(tokens[2]);
        const auto crc = parseCrcText(tokens[3]);
        if (length && crc) {
            line.kind = V2Line::Kind::Bin;
            line.binLength = *length;
            line.binCrc = *crc;
        }
    }
    // Any unrecognised or malformed answer becomes a default line, so its id is -1 again.
    return line.kind == V2Line::Kind::NotProtocol ? V2Line() : line;
}

} // namespace

// Only the space separates. Quoted and unquoted parts that touch join into one token, so a"b c"
// gives "ab c", and "" gives an empty token. Repeated spaces give no empty tokens.
std::optional<QList<QByteArray>> tokenizeV2Line(QByteArrayView line)
{
    QList<QByteArray> tokens;
    QByteArray token;
    bool inToken = false;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = line[i];
        if (c == ' ') {
            if (inToken)
                tokens.append(std::exchange(token, QByteArray()));
            inToken = false;
            ++i;
        } else if (c == '"') {
            inToken = true;
            ++i;
            if (!appendQuoted(line, i, token))
                return std::nullopt;
        } else {
            // An unquoted run, taken at once.
            qsizetype end = i + 1;
            while (end < n && line[end] != ' ' && line[end] != '"')
                ++end;
            token.append(line.sliced(i, end - i));
            inToken = true;
            i = end;
        }
    }
    // The last token has no space after it to close it.
    if (inToken)
        tokens.append(token);
    return tokens;
}

// The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". The key is checked
// ASCII, hence Latin-1; a repeated key overwrites the earlier one.
V2Fields parseV2Fields(const QList<QByteArray> &tokens, qsizetype first)
{
    V2Fields fields;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        const QByteArray &token = tokens[i];
        const qsizetype equals = token.indexOf('=');
        if (equals < 0 || !isFieldKey(QByteArrayView(token).first(equals)))
            continue;
        fields.insert(QString::fromLatin1(token.constData(), equals), QString::fromUtf8(token.sliced(equals + 1)));
    }
    return fields;
}

V2Line parseV2Line(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const auto tokens = tokenizeV2Line(line);
    // An unclosed quote or fewer than two tokens is not protocol.
    if (!tokens || tokens->size() < 2)
        return {};
    // "!" marks an event: the second token is its name, and the fields start at the third.
    if (tokens->first() == "!") {
        V2Line event;
        event.kind = V2Line::Kind::Event;
        event.name = QString::fromUtf8(tokens->at(1));
        event.fields = parseV2Fields(*tokens, 2);
        return event;
    }
    const auto id = parseId(tokens->first());
    if (!id)
        return {};
    return answerLine(*id, *tokens);
}

V2Line parseV2Line(const QString &line)
{
    return parseV2Line(QByteArrayView(line.toUtf8()));
}

// A missing key reads as an empty string, which fails the conversion and gives nothing.
std::optional<qint64> v2Number(const V2Fields &fields, const QString &key)
{
    bool ok = false;
    const qint64 number = fields.value(key).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

qint64 v2Number(const V2Fields &fields, const QString &key, qint64 fallback)
{
    return v2Number(fields, key).value_or(fallback);
}

std::optional<int> v2Int(const V2Fields &fields, const QString &key)
{
    const auto number = v2Number(fields, key);
    // Values outside the int range are absent rather than truncated.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

std::optional<QString> v2Text(const V2Fields &fields, const QString &key)
{
    const QString value = fields.value(key);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

bool v2Flag(const V2Fields &fields, const QString &key)
{
    // Only exactly "1" is true; "01" or "true" is false.
    return fields.value(key) == QLatin1String("1");
}

QByteArray v2CrcText(std::uint32_t crc)
{
    // For example 0x1a2b becomes "00001a2b".
    return QByteArray::number(crc, 16).rightJustified(8, '0');
}

V2Arg::V2Arg(int number)
    : m_wire(QByteArray::number(number))
{
}

V2Arg::V2Arg(qint64 number)
    : m_wire(QByteArray::number(number))
{
}

// For example "abc" goes out as abc and "my file" as "my file" in quotes.
V2Arg::V2Arg(const QString &text)
    : m_wire(isBareText(text) ? text.toLatin1() : quoted(text))
{
}

// No quoting is done, so a space in `bytes` would split the argument in two on the gauge's side.
V2Arg V2Arg::raw(const QByteArray &bytes)
{
    V2Arg arg;
    arg.m_wire = bytes;
    return arg;
}

// For example id 7, command "cmd" and the text "a b" give: 7 cmd "a b". The line feed is added by
// the sender.
QByteArray encodeV2Request(int id, const QString &command, const QList<V2Arg> &args)
{
    QByteArray line = QByteArray::number(id);
    line.append(' ');
    line.append(command.toUtf8());
    for (const V2Arg &arg : args) {
        line.append(' ');
        line.append(arg.wire());
    }
    return line;
}
