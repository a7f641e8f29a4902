// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

#include <QCoroTask>
#include <QStringList>
#include <exception>
#include <optional>

// The one error that leaves a storage source: a code ("not_found", "exists",
// "bad_args", "conflict", "denied", "io", "busy") and an optional detail.
class StorageError : public AppError
{
public:
    StorageError(QString code, std::optional<QString> detail = std::nullopt);

    QString name() const override;
    QString code() const { return m_code; }
    std::optional<QString> detail() const { return m_detail; }

private:
    QString m_code;
    std::optional<QString> m_detail;
};

// A file-system interface's missing entry; never leaves a storage source.
class NotFoundError : public AppError
{
public:
    explicit NotFoundError(const QStringList &path);

    QString name() const override;
};

// What the user reads for a failed storage operation.
QString storageErrorText(const std::exception_ptr &error);

// Awaits one step of a storage source; its failure leaves as the StorageError
// that `toStorageError` makes of it.
template<typename T>
QCoro::Task<T> storageStep(QCoro::Task<T> step, StorageError (*toStorageError)(const std::exception_ptr &))
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await step;
            co_return;
        } else {
            co_return co_await step;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw toStorageError(failure);
}
