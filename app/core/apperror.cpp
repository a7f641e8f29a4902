#include "apperror.h"

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

QString AppError::name() const
{
    return QStringLiteral("AppError");
}
