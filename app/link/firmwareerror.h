// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

#include <optional>

// A firmware transfer the gauge refused for a reason the interface explains:
// "not_image", "too_big", "verify" or "busy". The message is "firmware: " and
// the reason, with the cause's message in parentheses when there is one.
class FirmwareError : public AppError
{
public:
    explicit FirmwareError(const QString &reason, std::optional<QString> cause = std::nullopt);
    QString name() const override;
    QString reason() const { return m_reason; }
    // The message of the underlying error, if any.
    std::optional<QString> cause() const { return m_cause; }

private:
    QString m_reason;
    std::optional<QString> m_cause;
};
