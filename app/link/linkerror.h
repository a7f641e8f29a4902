// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

// The problem the connection banner shows.
struct LinkError
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool retry MEMBER retry)

public:
    QString kind;       // "connect": an attempt or an action failed; "lost": a connection broke
    QString message;    // the failure's text
    bool retry = false; // an automatic Bluetooth reconnection gave up: offer "Reconnect"

    static LinkError connectFailed(const QString &message) { return {QStringLiteral("connect"), message, false}; }
    static LinkError lost(const QString &message, bool retry) { return {QStringLiteral("lost"), message, retry}; }
    friend bool operator==(const LinkError &, const LinkError &) = default;
};

Q_DECLARE_METATYPE(LinkError)
