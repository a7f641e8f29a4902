// SPDX-License-Identifier: MIT
#include "bscaninfo.h"

#include "fileviewtexts.h"
#include "format.h"
#include "localization.h"

void BScanInfo::parse(const QByteArray &bytes)
{
    m_scan = parseBScan(bytes);
    RunningStats stats;
    // Zero values, which are measurements without a reading, are kept out of the statistics, while
    // count() still includes them.
    for (int value : std::as_const(m_scan.values)) {
        if (value > 0)
            stats.add(value);
    }
    m_stats = stats.snapshot();
}

QVariant BScanInfo::stats() const
{
    return statsTexts(m_stats);
}

QVariantList BScanInfo::warnings() const
{
    return warningEntries(m_scan.warnings);
}

QVariantList BScanInfo::primary() const
{
    // A missing speed shows the absent text; the mode goes to modeText as it is, absent or not.
    const QString speed = m_scan.speed ? speedText(*m_scan.speed) : kAbsentText;
    return {infoEntry(translate(QStringLiteral("metr.col.speed")), speed),
            infoEntry(translate(QStringLiteral("metr.col.mode")), modeText(m_scan.modeRaw))};
}

QVariantList BScanInfo::secondary() const
{
    const QVariantMap probe = m_scan.probe
        ? infoEntry(translate(QStringLiteral("metr.col.probe")), probeText(*m_scan.probe), probeNote(*m_scan.probe))
        : infoEntry(translate(QStringLiteral("metr.col.probe")), kAbsentText);
    // The time is appended to the date, and trimmed() removes the trailing space when there is no
    // time; without a date the absent text shows even if a time exists.
    const QString date = m_scan.date
        ? (formatDate(*m_scan.date) + u' ' + m_scan.time.value_or(QString())).trimmed()
        : kAbsentText;
    return {probe, infoEntry(translate(QStringLiteral("metr.col.date")), date)};
}
