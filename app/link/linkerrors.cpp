#include "linkerrors.h"

TimeoutError::TimeoutError(const QString &command)
    : AppError(QStringLiteral("Прилад не відповів на \"%1\"").arg(command))
    , m_command(command)
{
}

QString TimeoutError::name() const
{
    return QStringLiteral("TimeoutError");
}

DisconnectedError::DisconnectedError(std::optional<QString> cause)
    : AppError(QStringLiteral("З’єднання з приладом закрито"))
    , m_cause(std::move(cause))
{
}

QString DisconnectedError::name() const
{
    return QStringLiteral("DisconnectedError");
}

UnknownDeviceError::UnknownDeviceError()
    : AppError(QStringLiteral("Пристрій не відповідає як товщиномір VG"))
{
}

QString UnknownDeviceError::name() const
{
    return QStringLiteral("UnknownDeviceError");
}

namespace {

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
    : AppError(command + QStringLiteral(": CRC mismatch"))
    , m_command(command)
{
}

QString BinCrcError::name() const
{
    return QStringLiteral("BinCrcError");
}

CancelledError::CancelledError()
    : AppError(QStringLiteral("Оновлення скасовано"))
{
}

QString CancelledError::name() const
{
    return QStringLiteral("AbortError");
}

QString TransportError::name() const
{
    return QStringLiteral("TransportError");
}
