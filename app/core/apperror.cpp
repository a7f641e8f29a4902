// SPDX-License-Identifier: MIT
#include "apperror.h"

// m_what is filled once here, so what() keeps the text of the moment the error was made, while
// message() can give a different one later.
AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

// The dictionary text is turned into bytes now, so what() reads in the language current at
// construction, while message() translates again on every call.
AppError::AppError(LocalizedText text)
    : m_text(std::move(text))
    , m_what(m_text->text().toUtf8())
{
}

QString AppError::message() const
{
    return m_text ? m_text->text() : m_message;
}

QString AppError::name() const
{
    return QStringLiteral("AppError");
}

// Rethrowing is how the stored exception's type is tested; the handlers are tried in order, so an
// AppError is matched before the std::exception fallback.
AppError appErrorOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        return e;
    } catch (const std::exception &e) {
        return AppError(QString::fromUtf8(e.what()));
    } catch (...) {
        return AppError(QString());
    }
}

QString errorMessage(const std::exception_ptr &failure)
{
    return appErrorOf(failure).message();
}
