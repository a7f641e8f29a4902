// SPDX-License-Identifier: MIT
#include "liverecording.h"

#include "exportsheets.h"
#include "localization.h"
#include "xlsxbook.h"
#include "xlsxrows.h"

#include <QDateTime>

namespace {

// The recorded points as rows, made one at a time, so a long recording is never
// held twice.
class RecordedRows : public XlsxRows
{
public:
    // Keeps a reference to the points, not a copy. The RecordedLive lives through the whole
    // liveWorkbook call, which makes and writes the rows.
    explicit RecordedRows(const QList<LivePoint> &points)
        : m_points(points)
        , m_liftOff(translate(QStringLiteral("live.noContactShort")))
    {
    }

    qint64 count() const override { return m_points.size(); }

    const CellRow &row(qint64 index) override
    {
        const LivePoint &point = m_points.at(index);
        // Every call overwrites the one m_row, so the reference returned is valid only until the
        // next call to row(). Lift-offs get the short text translated once in the constructor.
        m_row = {QDateTime::fromMSecsSinceEpoch(point.t), point.v ? CellValue(*point.v / 100.0) : CellValue(m_liftOff)};
        return m_row;
    }

private:
    const QList<LivePoint> &m_points;
    QString m_liftOff;
    CellRow m_row;
};

} // namespace

QString liveStamp(qint64 startedAt)
{
    // fromMSecsSinceEpoch gives local time, so the stamp is the local wall-clock time of the
    // start.
    return QDateTime::fromMSecsSinceEpoch(startedAt).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString liveFileName(qint64 startedAt)
{
    return QStringLiteral("live-") + liveStamp(startedAt) + QStringLiteral(".xlsx");
}

QByteArray liveWorkbook(const RecordedLive &recorded)
{
    // The time column gets no fixed width, and the thickness column gets width 14 with two
    // decimals.
    const QList<XlsxColumn> columns{{translate(QStringLiteral("live.col.time")), XlsxColumnType::DateTime, std::nullopt},
                                    {thicknessHeader(), XlsxColumnType::Num2, 14}};
    RecordedRows rows(recorded.points);
    XlsxBook book;
    book.addSheet(QStringLiteral("live-") + liveStamp(recorded.startedAt), columns, rows);
    // finish answers the whole workbook as bytes, and liveWorkbook returns them unchanged.
    return book.finish();
}
