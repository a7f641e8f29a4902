// SPDX-License-Identifier: MIT
#include "pointstable.h"

#include "format.h"
#include "localization.h"
#include "storagestore.h"

namespace {

// "hh:mm:ss" as the number hhmmss.
qint32 packedTime(const QString &time)
{
    qint32 out = 0;
    for (const QChar c : time) {
        if (c.isDigit())
            out = out * 10 + c.digitValue();
    }
    return out;
}

} // namespace

// Keeps each record as a compact row, each run of one date as one text and each
// combination of date and settings once.
class PointsTable::Reader : public PointsVisitor
{
public:
    Reader(PointsTable &table, RunningStats &stats)
        : m_table(table)
        , m_stats(stats)
    {
    }

    void header(const std::optional<QString> &serialId) override { m_table.m_serial = serialId.value_or(QString()); }
    void warning(const ParseWarning &warning) override { m_table.m_warnings.append(warning); }
    void record(const PointsRecord &record) override
    {
        if (m_table.m_dates.isEmpty() || m_table.m_dates.last() != record.date)
            m_table.m_dates.append(record.date);
        const Shared shared{int(m_table.m_dates.size() - 1), record.speed, record.modeRaw, record.probe};
        const auto found = m_indices.constFind(shared);
        const qint32 at = found != m_indices.cend() ? *found : qint32(m_table.m_shared.size());
        if (found == m_indices.cend()) {
            m_indices.insert(shared, at);
            m_table.m_shared.append(shared);
        }
        m_table.m_rows.append({qint32(record.index), packedTime(record.time), record.thickness, at});
        if (record.thickness > 0)
            m_stats.add(record.thickness);
    }

private:
    PointsTable &m_table;
    RunningStats &m_stats;
    QHash<Shared, qint32> m_indices; // of m_table.m_shared
};

PointsTable::PointsTable(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(&Localization::instance(), &Localization::localeChanged, this, &PointsTable::retranslate);
}

void PointsTable::setStore(StorageStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit storeChanged();
    QByteArray bytes;
    if (store && store->openFile())
        bytes = store->openFile()->data;
    setBytes(bytes);
}

void PointsTable::setBytes(const QByteArray &bytes)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(formatbytes::countLineFeeds(bytes) + 1);
    m_shared.clear();
    m_dates.clear();
    m_warnings.clear();
    RunningStats stats;
    Reader reader(*this, stats);
    m_recordCount = readPoints(bytes, reader);
    m_shared.squeeze();
    m_stats = stats.snapshot();
    m_counted = m_stats ? m_stats->n : 0;
    endResetModel();
    emit fileChanged();
    emit textsChanged();
}

QList<int> PointsTable::thicknesses() const
{
    QList<int> out;
    out.reserve(m_rows.size());
    for (const Row &row : m_rows)
        out.append(row.thickness);
    return out;
}

QVariant PointsTable::stats() const
{
    return statsTexts(m_stats);
}

int PointsTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PointsTable::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &record = m_rows.at(index.row());
    const Shared &shared = m_shared.at(record.shared);
    switch (role) {
    case NumberRole:
        return QString::number(record.index + 1);
    case DateRole:
        return formatDate(m_dates.at(shared.date));
    case TimeRole:
        return QString::asprintf("%02d:%02d:%02d", record.time / 10000, record.time / 100 % 100, record.time % 100);
    case ThicknessRole:
        return thicknessText(record.thickness);
    case ZeroRole:
        return record.thickness == 0;
    case SpeedRole:
        return QString::number(shared.speed);
    case ModeRole:
        return modeText(shared.modeRaw);
    case ProbeRole:
        return probeText(shared.probe);
    case ProbeNoteRole:
        return probeNote(shared.probe);
    default:
        return {};
    }
}

QHash<int, QByteArray> PointsTable::roleNames() const
{
    return {{NumberRole, "number"}, {DateRole, "date"},   {TimeRole, "time"},   {ThicknessRole, "thickness"},
            {ZeroRole, "zero"},     {SpeedRole, "speed"}, {ModeRole, "mode"},   {ProbeRole, "probe"},
            {ProbeNoteRole, "probeNote"}};
}

QVariantMap PointsTable::row(int row) const
{
    QVariantMap cells;
    const QModelIndex at = index(row);
    const QHash<int, QByteArray> names = roleNames();
    for (auto role = names.cbegin(); role != names.cend(); ++role)
        cells.insert(QString::fromLatin1(role.value()), data(at, role.key()));
    return cells;
}

qint64 PointsTable::recordIndex(int row) const
{
    return m_rows.at(row).index;
}

QString PointsTable::deleteText(int row) const
{
    const QModelIndex at = index(row);
    return QStringLiteral("№%1: %2 %3 — %4 %5")
        .arg(data(at, NumberRole).toString(), data(at, DateRole).toString(), data(at, TimeRole).toString(),
             data(at, ThicknessRole).toString(), translate(QStringLiteral("unit.mm")));
}

void PointsTable::retranslate()
{
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
    emit textsChanged();
}
