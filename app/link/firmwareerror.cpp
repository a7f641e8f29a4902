// SPDX-License-Identifier: MIT
#include "firmwareerror.h"

namespace {

// Builds the text passed to AppError. Reason "verify" with cause "timeout" gives "firmware: verify
// (timeout)"; without a cause it gives "firmware: verify".
QString firmwareMessage(const QString &reason, const std::optional<QString> &cause)
{
    QString message = QStringLiteral("firmware: ") + reason;
    if (cause)
        message += QStringLiteral(" (%1)").arg(*cause);
    return message;
}

} // namespace

// The base class receives the composed message, while reason and cause are kept apart for the
// interface.
FirmwareError::FirmwareError(const QString &reason, std::optional<QString> cause)
    : AppError(firmwareMessage(reason, cause))
    , m_reason(reason)
    , m_cause(std::move(cause))
{
}

QString FirmwareError::name() const
{
    return QStringLiteral("FirmwareError");
}
