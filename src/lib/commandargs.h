// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantMap>

// What a command parameter must hold.
enum class ArgType {
    String,
    UInt32,
    Bool,
    Bytes,      // QByteArray, or a list of integers 0..255
    StringList, // list of strings
    Object,     // map of named values
    Channel,    // the id of a live EventChannel
};

struct CommandParam
{
    QString key;
    ArgType type;
    bool optional = false; // may be left out: its accessor then answers the empty value
};

// A command's arguments after decoding against its parameter list: every
// declared key is present with the declared type, so the accessors cannot fail.
class CommandArgs
{
public:
    // Throws HostError naming the key and the command when an argument is of
    // the wrong type or missing without being optional.
    static CommandArgs decode(const QString &command, const QList<CommandParam> &params,
                              const QVariantMap &args);

    QString string(const QString &key) const;
    quint32 u32(const QString &key) const;
    bool boolean(const QString &key) const;
    QByteArray bytes(const QString &key) const;
    QStringList strings(const QString &key) const;
    QVariantMap object(const QString &key) const;
    QString channel(const QString &key) const { return string(key); }

private:
    QVariantMap m_values;
};
