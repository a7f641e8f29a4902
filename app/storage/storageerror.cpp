// SPDX-License-Identifier: MIT
#include "storageerror.h"

#include "localization.h"

// The message is the code alone or "code: detail"; for example, ("io", "disk full") gives "io:
// disk full". Code and detail are also kept apart for storageText().
StorageError::StorageError(QString code, std::optional<QString> detail)
    : AppError(detail ? code + QStringLiteral(": ") + *detail : code)
    , m_code(std::move(code))
    , m_detail(std::move(detail))
{
}

QString StorageError::name() const
{
    return QStringLiteral("StorageError");
}

// Path segments are joined with '/'; for example, {"A", "b.csv"} gives "not found: A/b.csv".
NotFoundError::NotFoundError(const QStringList &path)
    : AppError(QStringLiteral("not found: ") + path.join(QLatin1Char('/')))
{
}

QString NotFoundError::name() const
{
    return QStringLiteral("NotFoundError");
}

namespace {

QString storageText(const StorageError &error)
{
    // A missing detail counts as empty, both for the matches below and for the `detail` parameter.
    const QString detail = error.detail().value_or(QString());
    // Two code and detail pairs get their own texts; every other error uses "storage.err." plus
    // its code, with the detail passed as a parameter.
    if (error.code() == QLatin1String("denied") && detail == QLatin1String("msc"))
        return translate(QStringLiteral("storage.err.msc"));
    if (error.code() == QLatin1String("busy") && detail == QLatin1String("ui"))
        return translate(QStringLiteral("storage.err.ui"));
    return translate(QStringLiteral("storage.err.") + error.code(), {{QStringLiteral("detail"), detail}});
}

} // namespace

QString storageErrorText(const std::exception_ptr &error)
{
    try {
        // Rethrowing lets the catch clauses sort by type: a StorageError is translated, and any
        // other failure goes to errorMessage().
        std::rethrow_exception(error);
    } catch (const StorageError &e) {
        return storageText(e);
    } catch (...) {
        return errorMessage(std::current_exception());
    }
}
