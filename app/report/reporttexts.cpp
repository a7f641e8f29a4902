// SPDX-License-Identifier: MIT
#include "reporttexts.h"

#include "measurementtables.h"

#include <QDate>

namespace report {

// An id that is not among Localization::languages(), an empty one included, falls back to
// getLocale(), so the report always has a language the dictionaries know.
ReportTexts::ReportTexts(const QString &language)
{
    m_localization.setLocale(Localization::languages().contains(language) ? language : getLocale());
}

QString ReportTexts::fixed(double value, int decimals) const
{
    // QString::number with 'f' always writes a point whatever the locale, so the point is swapped
    // for the language's sign afterwards; for example, 3.14159 with 2 decimals gives "3.14", then
    // "3,14" where the sign is a comma.
    QString text = QString::number(value, 'f', decimals);
    const QChar sign = m_localization.decimalSign();
    if (sign != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sign);
    return text;
}

QString ReportTexts::date(const QString &isoDate) const
{
    // left(10) keeps only the date part, so an ISO date-time with a time after it still parses.
    const QDate parsed = QDate::fromString(isoDate.left(10), Qt::ISODate);
    return parsed.isValid() ? date(parsed) : isoDate;
}

QString ReportTexts::date(const QDate &date) const
{
    return date.toString(m_localization.dateFormat());
}

QString ReportTexts::mode(std::optional<int> raw) const
{
    return modeText(raw, m_localization);
}

QString ReportTexts::share(qint64 part, qint64 whole) const
{
    // A whole of zero or less gives "0.0 %" instead of dividing by zero; 1 of 8 gives 12.5,
    // written as "12.5 %" with the language's sign.
    return fixed(whole > 0 ? 100.0 * double(part) / double(whole) : 0, 1) + QStringLiteral(" %");
}

} // namespace report
