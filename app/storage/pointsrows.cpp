// SPDX-License-Identifier: MIT
#include "pointsrows.h"

#include "formatbytes.h"
#include "pointsfile.h"

#include <QHash>

namespace {

// "hh:mm:ss" as the number hhmmss.
qint32 packedTime(const QString &time)
{
    // Digits are taken in order and every other character is skipped, so "09:55:26" packs to
    // 95526. PointsTable::data splits the number back as hh = n / 10000, mm = n / 100 % 100 and ss
    // = n % 100.
    qint32 out = 0;
    for (const QChar c : time) {
        if (c.isDigit())
            out = out * 10 + c.digitValue();
    }
    return out;
}

// Keeps each record as a compact row, each run of one date as one text and each
// combination of date and settings once.
class Reader : public PointsVisitor
{
public:
    explicit Reader(PointsRows &file)
        : m_file(file)
    {
    }

    void header(const std::optional<QString> &serialId) override { m_file.serial = serialId.value_or(QString()); }
    void warning(const ParseWarning &warning) override { m_file.warnings.append(warning); }
    void record(const PointsRecord &record) override
    {
        // A date is appended only when it differs from the last one, so a date that comes back
        // after another date gets a second entry: `dates` holds runs, not distinct values.
        if (m_file.dates.isEmpty() || m_file.dates.last() != record.date)
            m_file.dates.append(record.date);
        // The key uses the index of the date run just appended or reused, so equal settings on two
        // runs of one date are two entries.
        const PointsRows::Shared shared{int(m_file.dates.size() - 1), record.speed, record.modeRaw, record.probe};
        const auto found = m_indices.constFind(shared);
        // An unseen combination takes the next slot in `shared` and is entered in m_indices under
        // that slot, so every later equal combination reuses it.
        const qint32 at = found != m_indices.cend() ? *found : qint32(m_file.shared.size());
        if (found == m_indices.cend()) {
            m_indices.insert(shared, at);
            m_file.shared.append(shared);
        }
        m_file.rows.append({qint32(record.index), packedTime(record.time), record.thickness, at});
        // A thickness of 0 is a reading without a value and stays out of the statistics, which is
        // why PointsTable::zeros can be the row count minus stats->n.
        if (record.thickness > 0)
            m_stats.add(record.thickness);
    }

    std::optional<StatsSnapshot> stats() const { return m_stats.snapshot(); }

private:
    PointsRows &m_file;
    RunningStats m_stats;
    QHash<PointsRows::Shared, qint32> m_indices; // of m_file.shared
};

} // namespace

std::shared_ptr<const PointsRows> PointsRows::read(QByteArrayView bytes)
{
    auto file = std::make_shared<PointsRows>();
    // One row per line feed plus one for a last line without one; the header line is counted too,
    // so this is at most one more row than the records.
    file->rows.reserve(formatbytes::countLineFeeds(bytes) + 1);
    Reader reader(*file);
    file->recordCount = readPoints(bytes, reader);
    file->shared.squeeze();
    file->stats = reader.stats();
    return file;
}
