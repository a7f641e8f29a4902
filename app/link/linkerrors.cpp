// SPDX-License-Identifier: MIT
#include "linkerrors.h"

#include "portreader.h"
#include "serialstate.h"

#include <QHash>

// Builds the device link's error objects. Most of them pass a dictionary key with named values to
// AppError, so their text is looked up only when it is shown, while DeviceError builds a plain
// message from the gauge's own answer. Each name() returns a fixed type label. hostTransportError
// turns the host's fixed serial-port texts into the link's own keys and passes any other host text
// through unchanged.
TimeoutError::TimeoutError(const QString &command)
    : AppError(LocalizedText{QStringLiteral("link.timeout"), {{QStringLiteral("command"), command}}})
    , m_command(command)
{
}

QString TimeoutError::name() const
{
    return QStringLiteral("TimeoutError");
}

DisconnectedError::DisconnectedError(std::optional<QString> cause)
    : AppError(LocalizedText{QStringLiteral("link.disconnected"), {}})
    , m_cause(std::move(cause))
{
}

QString DisconnectedError::name() const
{
    return QStringLiteral("DisconnectedError");
}

UnknownDeviceError::UnknownDeviceError()
    : AppError(LocalizedText{QStringLiteral("link.unknownDevice"), {}})
{
}

QString UnknownDeviceError::name() const
{
    return QStringLiteral("UnknownDeviceError");
}

namespace {

// Joins command and code, and adds the detail in parentheses only when there is one; for example
// command "zero", code "range" and detail "42" give "zero: range (42)".
QString deviceErrorMessage(const QString &command, const QString &code, const std::optional<QString> &detail)
{
    QString message = command + QStringLiteral(": ") + code;
    if (detail)
        message += QStringLiteral(" (%1)").arg(*detail);
    return message;
}

} // namespace

DeviceError::DeviceError(const QString &command, const QString &code, std::optional<QString> detail)
    : AppError(deviceErrorMessage(command, code, detail))
    , m_command(command)
    , m_code(code)
    , m_detail(std::move(detail))
{
}

QString DeviceError::name() const
{
    return QStringLiteral("DeviceError");
}

BinCrcError::BinCrcError(const QString &command)
    : AppError(LocalizedText{QStringLiteral("link.crc"), {{QStringLiteral("command"), command}}})
    , m_command(command)
{
}

QString BinCrcError::name() const
{
    return QStringLiteral("BinCrcError");
}

CancelledError::CancelledError()
    : AppError(LocalizedText{QStringLiteral("link.cancelled"), {}})
{
}

QString CancelledError::name() const
{
    // Reports AbortError as its name, while each of the other errors here reports its class name.
    return QStringLiteral("AbortError");
}

QString TransportError::name() const
{
    return QStringLiteral("TransportError");
}

LocalizedText portClosedText()
{
    return {QStringLiteral("link.portClosed"), {}};
}

LocalizedText unpluggedText()
{
    return {QStringLiteral("link.unplugged"), {}};
}

LocalizedText bluetoothDroppedText()
{
    return {QStringLiteral("link.bluetoothDropped"), {}};
}

TransportError hostTransportError(const QString &hostText)
{
    // Built once, on the first call. The keys are the host's exact texts, so any other wording or
    // case falls through to the plain-text branch.
    static const QHash<QString, QString> keys{
        {QString::fromUtf8(SerialState::kPortClosed), portClosedText().key},
        {QString::fromUtf8(PortReader::kDisconnected), unpluggedText().key},
    };
    const auto key = keys.constFind(hostText);
    if (key == keys.constEnd())
        return TransportError(hostText);
    return TransportError(LocalizedText{*key, {}});
}
