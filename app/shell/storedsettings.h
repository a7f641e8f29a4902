#pragma once

#include <QString>
#include <QVariantMap>

// The live page's tolerance band, in raw thickness units (hundredths of a millimetre).
struct Tolerance
{
    bool enabled = false;
    int min = 900;
    int max = 1100;

    // This band with the fields of `map` that have the right type laid over it;
    // a number is rounded, and one beyond int's range is not taken.
    Tolerance overlaid(const QVariantMap &map) const;
    // {enabled, min, max}
    QVariantMap toMap() const;
    friend bool operator==(const Tolerance &, const Tolerance &) = default;
};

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
