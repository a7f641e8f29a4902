// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// How a firmware update ended.
struct FirmwareResult
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QVariant from READ fromValue)
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(QString otherSerial MEMBER otherSerial)

public:
    // "updated", "same", "bootloader", "lost" (the gauge did not come back),
    // "interrupted" (the wait for the gauge was stopped after its restart) or
    // "error" (the update failed before the restart).
    QString kind;
    std::optional<QString> from; // updated: the version before, absent when there was none
    QString to;                  // updated: the version now
    QString version;             // same: the firmware's; bootloader: the bootloader's
    QString message;             // error: the failure's text
    QString reason;              // error: a FirmwareError's reason; empty for other failures
    QString otherSerial;         // lost: the serial id of another gauge that answered in its place

    static FirmwareResult updated(std::optional<QString> from, const QString &to)
    {
        return {QStringLiteral("updated"), std::move(from), to, {}, {}, {}, {}};
    }
    static FirmwareResult same(const QString &version) { return {QStringLiteral("same"), {}, {}, version, {}, {}, {}}; }
    static FirmwareResult inBootloader(const QString &version)
    {
        return {QStringLiteral("bootloader"), {}, {}, version, {}, {}, {}};
    }
    static FirmwareResult lost(const QString &otherSerial = {})
    {
        return {QStringLiteral("lost"), {}, {}, {}, {}, {}, otherSerial};
    }
    static FirmwareResult interrupted() { return {QStringLiteral("interrupted"), {}, {}, {}, {}, {}, {}}; }
    static FirmwareResult error(const QString &message, const QString &reason = {})
    {
        return {QStringLiteral("error"), {}, {}, {}, message, reason, {}};
    }

    QVariant fromValue() const { return from ? QVariant(*from) : QVariant(); }
    friend bool operator==(const FirmwareResult &, const FirmwareResult &) = default;
};

// A firmware update as it goes, and its result once done.
struct FirmwareProgress
{
    Q_GADGET
    Q_PROPERTY(QString phase MEMBER phase)
    Q_PROPERTY(qint64 sent MEMBER sent)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 startedAt MEMBER startedAt)
    Q_PROPERTY(QVariant result READ resultValue)

public:
    // "erase", "prepare", "upload", "finish", "reboot", "reconnect" or "done".
    QString phase;
    qint64 sent = 0;      // image bytes sent so far
    qint64 total = 0;     // image bytes the upload sends
    qint64 startedAt = 0; // PC time in ms when the update began
    std::optional<FirmwareResult> result; // once done

    bool isDone() const { return phase == QLatin1String("done"); }
    QVariant resultValue() const { return result ? QVariant::fromValue(*result) : QVariant(); }
    friend bool operator==(const FirmwareProgress &, const FirmwareProgress &) = default;
};

Q_DECLARE_METATYPE(FirmwareResult)
Q_DECLARE_METATYPE(FirmwareProgress)
