// SPDX-License-Identifier: MIT
#pragma once

#include "fileviewtexts.h"
#include "pointsrows.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QVariant>
#include <memory>

class StorageStore;

// The open points file as a table over its PointsRows (compact rows, no text of their
// own), each row's cells formatted only when asked for, so a file of many thousands
// of records opens quickly and in little memory. Also its counts, the statistics of
// its counted (non-zero) records and its parse warnings. The bytes are not kept.
class PointsTable : public QAbstractListModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("storagestore.h")
    // The store whose open file the table shows, as that file is when set: its rows
    // are shared in C++ with the store, not read again.
    Q_PROPERTY(StorageStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Lines after the header, good and bad alike.
    Q_PROPERTY(qint64 recordCount READ recordCount NOTIFY fileChanged)
    // Rows: the records that parsed.
    Q_PROPERTY(int count READ count NOTIFY fileChanged)
    Q_PROPERTY(int zeros READ zeros NOTIFY fileChanged)
    // The header's serial id; empty when the header is bad.
    Q_PROPERTY(QString serial READ serial NOTIFY fileChanged)
    // statsTexts of the counted records' thicknesses.
    Q_PROPERTY(QVariant stats READ stats NOTIFY textsChanged)
    // warningEntries of the file.
    Q_PROPERTY(QVariantList warnings READ warnings NOTIFY textsChanged)

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        DateRole,
        TimeRole,
        ThicknessRole,
        ZeroRole,
        SpeedRole,
        ModeRole,
        ProbeRole,
        ProbeNoteRole,
    };

    explicit PointsTable(QObject *parent = nullptr);

    StorageStore *store() const { return m_store; }
    void setStore(StorageStore *store);
    void setFile(std::shared_ptr<const PointsRows> file);
    qint64 recordCount() const { return m_file->recordCount; }
    int count() const { return int(m_file->rows.size()); }
    int zeros() const { return count() - (m_file->stats ? m_file->stats->n : 0); }
    QString serial() const { return m_file->serial; }
    QVariant stats() const;
    QVariantList warnings() const { return warningEntries(m_file->warnings); }
    // Each row's thickness in hundredths of a millimetre, 0 for none.
    QList<int> thicknesses() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's cells by role name, for views that build their own rows.
    Q_INVOKABLE QVariantMap row(int row) const;
    // The record's index in the file (what deleting it takes).
    Q_INVOKABLE qint64 recordIndex(int row) const;
    // "№3: 11.03.2024 09:55:26 — 10.50 mm", the deletion's question.
    Q_INVOKABLE QString deleteText(int row) const;

signals:
    void storeChanged();
    void fileChanged();
    void textsChanged();

private:
    void retranslate();

    StorageStore *m_store = nullptr;
    std::shared_ptr<const PointsRows> m_file;
};
