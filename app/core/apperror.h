#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the program raises across an awaited step. The store
// that started an operation catches it at its boundary and shows message().
class AppError : public std::exception
{
public:
    explicit AppError(QString message);

    virtual QString name() const;
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The message of any failure: an AppError's message(), another exception's
// what(), empty for anything else.
QString errorMessage(const std::exception_ptr &failure);
