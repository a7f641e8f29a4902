#include "pointstable.h"

#include "format.h"
#include "localization.h"

PointsTable::PointsTable(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(&Localization::instance(), &Localization::localeChanged, this, &PointsTable::retranslate);
}

void PointsTable::setBytes(const QByteArray &bytes)
{
    beginResetModel();
    m_bytes = bytes;
    m_file = parsePoints(m_bytes);
    RunningStats stats;
    for (const PointsRecord &record : std::as_const(m_file.records)) {
        if (record.thickness > 0)
            stats.add(record.thickness);
    }
    m_stats = stats.snapshot();
    m_counted = m_stats ? m_stats->n : 0;
    endResetModel();
    emit fileChanged();
    emit textsChanged();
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
    const PointsRecord &record = m_file.records.at(index.row());
    switch (role) {
    case NumberRole:
        return QString::number(record.index + 1);
    case DateRole:
        return formatDate(record.date);
    case TimeRole:
        return record.time;
    case ThicknessRole:
        return thicknessText(record.thickness);
    case ZeroRole:
        return record.thickness == 0;
    case SpeedRole:
        return QString::number(record.speed);
    case ModeRole:
        return modeText(record.modeRaw);
    case ProbeRole:
        return probeText(record.probe);
    case ProbeNoteRole:
        return probeNote(record.probe);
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
    return m_file.records.at(row).index;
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
