#include "format.h"

#include "localization.h"

#include <QDate>

QString formatFixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const QChar sign = Localization::instance().decimalSign();
    if (sign != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sign);
    return text;
}

QString formatDate(const QString &isoText)
{
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = isoText.mid(0, 4).toInt(&yearOk);
    const int month = isoText.mid(5, 2).toInt(&monthOk);
    const int day = isoText.mid(8, 2).toInt(&dayOk);
    const QDate date(year, month, day);
    if (!yearOk || !monthOk || !dayOk || !date.isValid())
        return isoText;
    return date.toString(Localization::instance().dateFormat());
}

QString formatDateTime(const QString &isoText)
{
    return formatDate(isoText) + QLatin1Char(' ') + isoText.mid(11, 8);
}

QString formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return formatFixed(double(bytes) / 1024, 1) + QStringLiteral(" KB");
    return formatFixed(double(bytes) / (1024 * 1024), 1) + QStringLiteral(" MB");
}

QString stripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}
