// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

#include <QString>

// A failure of the firmware server or of a download from it. The message reads
// "firmware server: KIND" with " (DETAIL)" when there is a detail.
class FwServerError : public AppError
{
public:
    // Kinds: not_configured, offline, timeout, bad_reply, redirect_loop,
    // insecure_redirect, not_found, http, bad_manifest, manifest_too_large,
    // wrong_device, bad_url, image_too_large, size, sha256; a cached failure of
    // another sort has the kind "other".
    explicit FwServerError(QString kind, QString detail = {});

    QString name() const override;
    QString kind() const { return m_kind; }
    QString detail() const { return m_detail; }

private:
    QString m_kind;
    QString m_detail;
};

// The user's text for a failure of `kind` with `detail`; `model` is the model asked for.
// A kind without a text of its own shows its detail, or the kind itself.
QString fwServerErrorText(const QString &kind, const QString &detail, const QString &model);
