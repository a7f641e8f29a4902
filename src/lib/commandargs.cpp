// SPDX-License-Identifier: MIT
#include "commandargs.h"

#include "eventchannel.h"
#include "hosterror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <optional>

namespace {

// Accepts the integer types, and doubles that hold a whole number. Unsigned values above the
// qint64 maximum are refused. Doubles must lie below 9.0e15, where every whole double is exact:
// 3.0 gives 3, while 3.5, NaN and the string "3" give nothing.
std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : std::optional<qint64>(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Takes the four list forms that arguments arrive in. Any other value, a JSON value that is not an
// array included, sets *ok to false and answers an empty list.
QVariantList listValue(const QVariant &value, bool *ok)
{
    *ok = true;
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList)
        return value.toList();
    if (value.typeId() == QMetaType::QJsonArray)
        return value.toJsonArray().toVariantList();
    if (value.typeId() == QMetaType::QJsonValue && value.toJsonValue().isArray())
        return value.toJsonValue().toArray().toVariantList();
    *ok = false;
    return {};
}

// Holds references to the command name and the key, so it must not outlive them; decode() keeps
// both alive for each loop turn.
class Decoder
{
public:
    Decoder(const QString &command, const QString &key)
        : m_command(command)
        , m_key(key)
    {
    }

    // Throws rather than returns, so the code after a call is never reached on failure. The text
    // reads, for example: command `x`: argument `y` must be a string.
    [[noreturn]] void fail(const QString &what) const
    {
        throw HostError(QStringLiteral("command `%1`: argument `%2` %3").arg(m_command, m_key, what));
    }

    QVariant decode(ArgType type, const QVariant &value) const
    {
        switch (type) {
        case ArgType::String:
            return string(value);
        case ArgType::UInt32:
            return u32(value);
        case ArgType::Bool:
            // Only a real boolean passes; 0, 1 and "true" are refused.
            if (value.typeId() != QMetaType::Bool)
                fail(QStringLiteral("must be a boolean"));
            return value;
        case ArgType::Bytes:
            return bytes(value);
        case ArgType::StringList:
            return strings(value);
        case ArgType::Object:
            return object(value);
        case ArgType::Channel: {
            const QString id = string(value);
            // The channel is checked only here, when the argument is decoded.
            if (!EventChannel::exists(id))
                fail(QStringLiteral("names no open event channel"));
            return id;
        }
        }
        // Every ArgType case returns above.
        Q_UNREACHABLE();
    }

private:
    QString string(const QVariant &value) const
    {
        if (value.typeId() != QMetaType::QString)
            fail(QStringLiteral("must be a string"));
        return value.toString();
    }

    quint32 u32(const QVariant &value) const
    {
        const auto n = integerValue(value);
        // Allows 0 to 4294967295: 4294967296 and -1 both fail, and so does 2.5.
        if (!n || *n < 0 || *n > 0xFFFFFFFFll)
            fail(QStringLiteral("must be an unsigned 32-bit integer"));
        return quint32(*n);
    }

    QByteArray bytes(const QVariant &value) const
    {
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        bool isList = false;
        const QVariantList list = listValue(value, &isList);
        if (!isList)
            fail(QStringLiteral("must be a byte array"));
        // Sized up front and filled by index. A bad element is reported with its value and
        // position, e.g. "found 256 at 2".
        QByteArray out(list.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto n = integerValue(list[i]);
            if (!n || *n < 0 || *n > 255)
                fail(QStringLiteral("must hold byte values 0 to 255, found %1 at %2")
                         .arg(list[i].toString())
                         .arg(i));
            out[i] = char(quint8(*n));
        }
        return out;
    }

    QStringList strings(const QVariant &value) const
    {
        bool isList = false;
        const QVariantList list = listValue(value, &isList);
        if (!isList)
            fail(QStringLiteral("must be a list of strings"));
        QStringList out;
        out.reserve(list.size());
        for (const QVariant &item : list) {
            if (item.typeId() != QMetaType::QString)
                fail(QStringLiteral("must be a list of strings"));
            out.append(item.toString());
        }
        return out;
    }

    QVariantMap object(const QVariant &value) const
    {
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
        if (value.typeId() == QMetaType::QJsonObject)
            return value.toJsonObject().toVariantMap();
        // fail() never returns, so no return statement follows it.
        fail(QStringLiteral("must be an object"));
    }

    const QString &m_command;
    const QString &m_key;
};

} // namespace

CommandArgs CommandArgs::decode(const QString &command, const QList<CommandParam> &params,
                                const QVariantMap &args)
{
    CommandArgs decoded;
    // Goes through the parameters in declared order, so the first bad one in that order is
    // reported. Keys in args that no parameter names are ignored.
    for (const CommandParam &param : params) {
        const Decoder decoder(command, param.key);
        const auto it = args.constFind(param.key);
        // An optional key left out stays absent from m_values, and its accessor converts an
        // invalid QVariant into an empty value.
        if (it == args.constEnd() && param.optional)
            continue;
        if (it == args.constEnd())
            decoder.fail(QStringLiteral("is missing"));
        decoded.m_values.insert(param.key, decoder.decode(param.type, *it));
    }
    return decoded;
}

QString CommandArgs::string(const QString &key) const
{
    // Needs no checks: decode() stored the declared type under every present key. A key that was
    // never declared answers the empty value.
    return m_values.value(key).toString();
}

quint32 CommandArgs::u32(const QString &key) const
{
    return m_values.value(key).toUInt();
}

bool CommandArgs::boolean(const QString &key) const
{
    return m_values.value(key).toBool();
}

QByteArray CommandArgs::bytes(const QString &key) const
{
    return m_values.value(key).toByteArray();
}

QStringList CommandArgs::strings(const QString &key) const
{
    return m_values.value(key).toStringList();
}

QVariantMap CommandArgs::object(const QString &key) const
{
    return m_values.value(key).toMap();
}
