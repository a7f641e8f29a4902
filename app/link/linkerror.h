// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

#include <QMetaType>
#include <QString>
#include <optional>

// The problem the connection banner shows. Its message reads in the interface
// language of the moment, as the failure's own does.
struct LinkError
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(bool retry MEMBER retry)

public:
    QString kind;                  // "connect": an attempt or an action failed; "lost": a connection broke
    std::optional<AppError> cause; // the failure; none when nothing said why
    bool retry = false;            // an automatic Bluetooth reconnection gave up: offer "Reconnect"

    QString message() const { return cause ? cause->message() : QString(); }

    static LinkError connectFailed(AppError cause) { return {QStringLiteral("connect"), std::move(cause), false}; }
    static LinkError lost(std::optional<AppError> cause, bool retry) { return {QStringLiteral("lost"), std::move(cause), retry}; }
    friend bool operator==(const LinkError &a, const LinkError &b)
    {
        return a.kind == b.kind && a.message() == b.message() && a.retry == b.retry;
    }
};

Q_DECLARE_METATYPE(LinkError)
