#pragma once

#include "apperror.h"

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
