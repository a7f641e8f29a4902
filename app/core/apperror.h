// SPDX-License-Identifier: MIT
#pragma once

#include "localization.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// Base of every error the program raises across an awaited step. The store
// that started an operation catches it at its boundary and shows message().
class AppError : public std::exception
{
public:
    // A fixed text: the host's or the platform's own words.
    explicit AppError(QString message);
    // A dictionary text: message() reads in the interface language of the moment.
    explicit AppError(LocalizedText text);

    virtual QString name() const;
    QString message() const;
    // The message in the language of the moment the error was raised.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<LocalizedText> m_text;
    QByteArray m_what;
};

// Any failure as an AppError: itself, another exception's what() as a fixed
// text, an empty text for anything else.
AppError appErrorOf(const std::exception_ptr &failure);

// The message of any failure: appErrorOf(failure).message().
QString errorMessage(const std::exception_ptr &failure);
