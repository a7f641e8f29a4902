// SPDX-License-Identifier: MIT
#pragma once

#include "fileviewtexts.h"
#include "pointsfile.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHashFunctions>
#include <QStringList>
#include <QVariant>

class StorageStore;

// The open points file as a table: parsed once when its bytes are set into compact
// rows (no text of their own), each row's cells formatted only when asked for, so a
// file of many thousands of records opens quickly and in little memory. Also its
// counts, the statistics of its counted (non-zero) records and its parse warnings.
// The bytes themselves are not kept.
class PointsTable : public QAbstractListModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("storagestore.h")
    // The store whose open file the table reads, as that file is when set: its bytes
    // are shared in C++ instead of copied through JavaScript.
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
    void setBytes(const QByteArray &bytes);
    qint64 recordCount() const { return m_recordCount; }
    int count() const { return int(m_rows.size()); }
    int zeros() const { return count() - m_counted; }
    QString serial() const { return m_serial; }
    QVariant stats() const;
    QVariantList warnings() const { return warningEntries(m_warnings); }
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
    // What records have in common: their date (an entry of m_dates) and settings.
    struct Shared
    {
        int date = 0;
        int speed = 0;
        int modeRaw = 0;
        int probe = 0;
        friend bool operator==(const Shared &, const Shared &) = default;
        friend size_t qHash(const Shared &s, size_t seed) { return qHashMulti(seed, s.date, s.speed, s.modeRaw, s.probe); }
    };
    // A record as read, 16 bytes: its time's digits hhmmss as one number (the parser
    // takes two digits each) and its entry in m_shared. A file read whole into memory
    // has far fewer than 2^31 lines.
    struct Row
    {
        qint32 index = 0;
        qint32 time = 0;
        qint32 thickness = 0;
        qint32 shared = 0;
    };
    class Reader;

    void retranslate();

    StorageStore *m_store = nullptr;
    QList<Row> m_rows;
    QList<Shared> m_shared; // each once, in file order
    QStringList m_dates; // each date once, in file order
    qint64 m_recordCount = 0;
    QString m_serial;
    QList<ParseWarning> m_warnings;
    int m_counted = 0;
    std::optional<StatsSnapshot> m_stats;
};
