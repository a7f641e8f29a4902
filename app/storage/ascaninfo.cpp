// SPDX-License-Identifier: MIT
#include "ascaninfo.h"

#include "formaterrors.h"
#include "fileviewtexts.h"
#include "format.h"
#include "localization.h"

void AScanInfo::parse(const QByteArray &bytes)
{
    // Only FormatError is caught; any other exception leaves parse.
    try {
        m_scan = parseAScan(bytes);
    } catch (const FormatError &) {
        // Clears any earlier scan, so valid() turns false and every getter returns an empty
        // result.
        m_scan.reset();
    }
}

QVariantMap AScanInfo::main() const
{
    if (!m_scan)
        return {};
    // A zero thickness means none and shows the absent text rather than "0 mm".
    const QString value = m_scan->thickness > 0
        ? thicknessText(m_scan->thickness) + u' ' + translate(QStringLiteral("unit.mm"))
        : kAbsentText;
    return infoEntry(translate(QStringLiteral("ascan.thickness")), value);
}

QString AScanInfo::serial() const
{
    // For example, serial 42 gives "00042"; a serial longer than five digits keeps all of them.
    return m_scan ? QStringLiteral("%1").arg(m_scan->serialId, 5, 10, QLatin1Char('0')) : QString();
}

QVariantList AScanInfo::warnings() const
{
    return m_scan ? warningEntries(m_scan->warnings) : QVariantList();
}

QVariantList AScanInfo::primary() const
{
    if (!m_scan)
        return {};
    return {infoEntry(translate(QStringLiteral("metr.col.speed")),
                      speedText(m_scan->speed)),
            infoEntry(translate(QStringLiteral("metr.col.mode")), modeText(m_scan->modeRaw))};
}

QVariantList AScanInfo::secondary() const
{
    if (!m_scan)
        return {};
    return {infoEntry(translate(QStringLiteral("metr.col.probe")), probeText(m_scan->probe), probeNote(m_scan->probe)),
            infoEntry(translate(QStringLiteral("metr.col.date")), formatDateTime(m_scan->datetime))};
}
