// SPDX-License-Identifier: MIT
#include "fwservererror.h"

#include "localization.h"

#include <QStringList>

namespace {

// Builds the AppError message: kind "timeout" with no detail gives "firmware server: timeout", and
// kind "http" with detail "404" gives "firmware server: http (404)".
QString composeMessage(const QString &kind, const QString &detail)
{
    QString message = QStringLiteral("firmware server: ") + kind;
    if (!detail.isEmpty())
        message += QStringLiteral(" (%1)").arg(detail);
    return message;
}

} // namespace

// AppError is built first, before the members, so composeMessage reads kind and detail before they
// are moved into m_kind and m_detail.
FwServerError::FwServerError(QString kind, QString detail)
    : AppError(composeMessage(kind, detail))
    , m_kind(std::move(kind))
    , m_detail(std::move(detail))
{
}

QString FwServerError::name() const
{
    return QStringLiteral("FwServerError");
}

QString fwServerErrorText(const QString &kind, const QString &detail, const QString &model)
{
    // Only the kinds in this list have a translation of their own, under the key
    // "fwsrv.err.<kind>"; "other" and any unknown kind are not in it.
    static const QStringList withText = {
        QStringLiteral("not_configured"), QStringLiteral("offline"), QStringLiteral("timeout"),
        QStringLiteral("bad_reply"), QStringLiteral("redirect_loop"), QStringLiteral("insecure_redirect"),
        QStringLiteral("not_found"), QStringLiteral("http"), QStringLiteral("bad_manifest"),
        QStringLiteral("manifest_too_large"), QStringLiteral("wrong_device"), QStringLiteral("bad_url"),
        QStringLiteral("image_too_large"), QStringLiteral("size"), QStringLiteral("sha256"),
    };
    // For example, kind "other" with detail "disk full" shows "disk full", and with an empty
    // detail it shows "other".
    if (!withText.contains(kind))
        return detail.isEmpty() ? kind : detail;
    // The translation gets both the model and the detail as placeholders, whether or not its text
    // uses them.
    return translate(QStringLiteral("fwsrv.err.") + kind, {{QStringLiteral("model"), model}, {QStringLiteral("detail"), detail}});
}
