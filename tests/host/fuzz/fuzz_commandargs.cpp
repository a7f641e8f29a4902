// SPDX-License-Identifier: MIT
// Fuzz entry point of the host's typed argument decoding. The first byte picks
// which parameters a command declares (low six bits) and how the arguments
// arrive (plain values, JSON values, or lists as JSON values; high two bits);
// the rest is a JSON object of
// arguments. A decode either fails naming the command and one declared key, or
// gives every declared argument with the value that was sent.
#include "commandargs.h"
#include "fuzzsupport.h"
#include "hosterror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kCommand = QStringLiteral("fuzzed");

const QList<CommandParam> kParams{
    {QStringLiteral("s"), ArgType::String}, {QStringLiteral("n"), ArgType::UInt32},
    {QStringLiteral("b"), ArgType::Bool},   {QStringLiteral("y"), ArgType::Bytes},
    {QStringLiteral("l"), ArgType::StringList}, {QStringLiteral("o"), ArgType::Object},
};

// How the arguments arrive.
enum class Form { Plain, Json, JsonValue };

QVariant argumentOf(const QJsonValue &value, Form form)
{
    if (form == Form::JsonValue && value.isArray())
        return QVariant::fromValue(value);
    if (value.isArray())
        return QVariant::fromValue(value.toArray());
    if (value.isObject())
        return QVariant::fromValue(value.toObject());
    return value.toVariant();
}

QVariantMap argumentsOf(const QJsonObject &object, Form form)
{
    if (form == Form::Plain)
        return object.toVariantMap();
    QVariantMap args;
    for (auto it = object.begin(); it != object.end(); ++it)
        args.insert(it.key(), argumentOf(it.value(), form));
    return args;
}

void checkDecoded(const CommandArgs &args, const CommandParam &param, const QJsonValue &sent)
{
    switch (param.type) {
    case ArgType::String:
        require(sent.isString() && args.string(param.key) == sent.toString());
        break;
    case ArgType::UInt32:
        require(sent.isDouble() && double(args.u32(param.key)) == sent.toDouble());
        break;
    case ArgType::Bool:
        require(sent.isBool() && args.boolean(param.key) == sent.toBool());
        break;
    case ArgType::Bytes: {
        const QByteArray bytes = args.bytes(param.key);
        const QJsonArray list = sent.toArray();
        require(sent.isArray() && bytes.size() == list.size());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            require(double(quint8(bytes[i])) == list[i].toDouble());
        break;
    }
    case ArgType::StringList:
        require(sent.isArray() && QJsonArray::fromStringList(args.strings(param.key)) == sent.toArray());
        break;
    case ArgType::Object:
        require(sent.isObject() && QJsonObject::fromVariantMap(args.object(param.key)) == sent.toObject());
        break;
    case ArgType::Channel:
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QJsonObject sent =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))).object();
    QList<CommandParam> params;
    for (qsizetype i = 0; i < kParams.size(); ++i) {
        if (data[0] & (1 << i))
            params.append(kParams[i]);
    }
    try {
        const Form form = data[0] & 0x80 ? (data[0] & 0x40 ? Form::JsonValue : Form::Json) : Form::Plain;
        const CommandArgs args = CommandArgs::decode(kCommand, params, argumentsOf(sent, form));
        for (const CommandParam &param : std::as_const(params))
            checkDecoded(args, param, sent.value(param.key));
    } catch (const HostError &error) {
        const QString message = error.message();
        require(message.contains(u'`' + kCommand + u'`'));
        require(std::any_of(params.begin(), params.end(),
                            [&message](const CommandParam &param) { return message.contains(u'`' + param.key + u'`'); }));
    }
    return 0;
}
