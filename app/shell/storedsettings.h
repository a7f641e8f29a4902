// SPDX-License-Identifier: MIT
#pragma once

#include "tolerance.h"

#include <QString>

// The program's own settings as kept under "vlm.settings": compact JSON.
struct StoredSettings
{
    QString theme = QStringLiteral("system");
    Tolerance tolerance;

    // The defaults with the stored fields that have the right type laid over them.
    static StoredSettings fromJson(const QString &text);
    QString toJson() const;
    friend bool operator==(const StoredSettings &, const StoredSettings &) = default;
};
