#include "liverecording.h"

#include "exportsheets.h"
#include "localization.h"

#include <QDateTime>

QString liveStamp(qint64 startedAt)
{
    return QDateTime::fromMSecsSinceEpoch(startedAt).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString liveFileName(qint64 startedAt)
{
    return QStringLiteral("live-") + liveStamp(startedAt) + QStringLiteral(".xlsx");
}

XlsxSheet liveSheet(const RecordedLive &recorded)
{
    XlsxSheet sheet{QStringLiteral("live-") + liveStamp(recorded.startedAt),
                    {{translate(QStringLiteral("live.col.time")), XlsxColumnType::DateTime, std::nullopt},
                     {thicknessHeader(), XlsxColumnType::Num2, 14}},
                    {}};
    const QString liftOff = translate(QStringLiteral("live.noContactShort"));
    sheet.rows.reserve(recorded.points.size());
    for (const LivePoint &point : recorded.points)
        sheet.rows.append({QDateTime::fromMSecsSinceEpoch(point.t), point.v ? CellValue(*point.v / 100.0) : CellValue(liftOff)});
    return sheet;
}

QByteArray liveWorkbook(const RecordedLive &recorded)
{
    return buildXlsx({liveSheet(recorded)});
}
