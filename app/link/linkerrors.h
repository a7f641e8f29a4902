// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

#include <optional>

// The device link's errors. Each keeps its kind and details; its message is a
// dictionary text, read in the interface language when it is shown.

// No answer within the time limit; command() is the request's label.
class TimeoutError : public AppError
{
public:
    explicit TimeoutError(const QString &command);
    QString name() const override;
    QString command() const { return m_command; }

private:
    QString m_command;
};

// A request made, or pending, while the link is not connected.
class DisconnectedError : public AppError
{
public:
    explicit DisconnectedError(std::optional<QString> cause = std::nullopt);
    QString name() const override;
    // The transport's error that ended the link, if any.
    std::optional<QString> cause() const { return m_cause; }

private:
    std::optional<QString> m_cause;
};

// Nothing answered the identification like a gauge.
class UnknownDeviceError : public AppError
{
public:
    UnknownDeviceError();
    QString name() const override;
};

// The gauge answered ERR.
class DeviceError : public AppError
{
public:
    DeviceError(const QString &command, const QString &code, std::optional<QString> detail);
    QString name() const override;
    QString command() const { return m_command; }
    QString code() const { return m_code; }
    std::optional<QString> detail() const { return m_detail; }

private:
    QString m_command;
    QString m_code;
    std::optional<QString> m_detail;
};

// A binary block failed its CRC-32.
class BinCrcError : public AppError
{
public:
    explicit BinCrcError(const QString &command);
    QString name() const override;
    QString command() const { return m_command; }

private:
    QString m_command;
};

// The user stopped the operation (a firmware transfer).
class CancelledError : public AppError
{
public:
    CancelledError();
    QString name() const override;
};

// A transport's own failure: one of the link's texts, or the platform's words.
class TransportError : public AppError
{
public:
    using AppError::AppError;
    QString name() const override;
};

// The link's texts that transports share.
LocalizedText portClosedText();       // writing to a link that is not open
LocalizedText unpluggedText();        // a serial port that reported the end of its data
LocalizedText bluetoothDroppedText(); // a Bluetooth link that dropped

// The host's text of a failed or lost serial port as the link's error: the host's
// own fixed texts through the dictionaries, the system's descriptions as they are.
TransportError hostTransportError(const QString &hostText);
