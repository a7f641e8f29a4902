// SPDX-License-Identifier: MIT
#include "pointstable.h"

#include "format.h"
#include "localization.h"
#include "pointsfile.h"
#include "storagestore.h"

namespace {

// One empty PointsRows shared by every table without a file, so m_file is never null and each
// getter can dereference it without a check.
const std::shared_ptr<const PointsRows> &noFile()
{
    static const auto none = std::make_shared<const PointsRows>();
    return none;
}

} // namespace

PointsTable::PointsTable(QObject *parent)
    : QAbstractListModel(parent)
    , m_file(noFile())
{
    connect(&Localization::instance(), &Localization::localeChanged, this, &PointsTable::retranslate);
}

void PointsTable::setStore(StorageStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit storeChanged();
    std::shared_ptr<const PointsRows> file;
    if (store && store->openFile())
        file = store->openFile()->points;
    // A missing store, a store with no open file and an open file with null points all fall back
    // to noFile().
    setFile(file ? std::move(file) : noFile());
}

void PointsTable::setFile(std::shared_ptr<const PointsRows> file)
{
    // The reset brackets the swap so views drop the old rows before they may be freed. Both
    // signals follow because the counts, serial, stats and warnings all come from the new file.
    beginResetModel();
    m_file = std::move(file);
    endResetModel();
    emit fileChanged();
    emit textsChanged();
}

QList<int> PointsTable::thicknesses() const
{
    QList<int> out;
    out.reserve(m_file->rows.size());
    for (const PointsRows::Row &row : m_file->rows)
        out.append(row.thickness);
    return out;
}

QVariant PointsTable::stats() const
{
    return statsTexts(m_file->stats);
}

int PointsTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PointsTable::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects rows out of range and indexes with a parent, so the at() calls below only
    // see valid rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PointsRows::Row &record = m_file->rows.at(index.row());
    const PointsRows::Shared &shared = m_file->shared.at(record.shared);
    switch (role) {
    case NumberRole:
        // Shown 1-based from the index among all lines after the header, so bad lines leave gaps:
        // a bad third line makes the numbers run 1, 2, 4.
        return QString::number(record.index + 1);
    case DateRole:
        return formatDate(m_file->dates.at(shared.date));
    case TimeRole:
        // Unpacks the packed hhmmss: 95526 gives 9, 55 and 26, shown as "09:55:26".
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
    // No range check: `row` must lie below count(), or at() fails.
    return m_file->rows.at(row).index;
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
    // Date, thickness, mode and probe texts depend on the language, so all rows are reported
    // changed; the guard stops index(-1) being used when the file has no rows.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
    emit textsChanged();
}
