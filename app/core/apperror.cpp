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

QString errorMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}
