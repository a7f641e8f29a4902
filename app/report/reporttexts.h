// SPDX-License-Identifier: MIT
#pragma once

#include "localization.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace report {

// The report's texts and numbers in its own language, read from the program's
// dictionaries without touching the interface language.
class ReportTexts
{
public:
    // An empty or unknown id takes the interface language.
    explicit ReportTexts(const QString &language);

    QString language() const { return m_localization.locale(); }
    QString t(const QString &key, const QVariantMap &vars = {}) const { return m_localization.t(key, vars); }
    // `decimals` fixed decimals with the language's decimal sign.
    QString fixed(double value, int decimals) const;
    // Hundredths of a millimetre as millimetres with two decimals.
    QString mm(double hundredths) const { return fixed(hundredths / 100, 2); }
    // "YYYY-MM-DD" in the language's numeric order; the text itself when unreadable.
    QString date(const QString &isoDate) const;
    QString date(const QDate &date) const;
    // "SE", "EEE", "method 7", "?".
    QString mode(std::optional<int> raw) const;
    // "12.5 %"
    QString share(qint64 part, qint64 whole) const;

private:
    Localization m_localization;
};

} // namespace report
