// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <optional>
#include <qcoroqmltask.h>

class ConnectionManager;
class ParamsStore;
class StorageStore;

// The dangerous actions on the gauge: resetting its settings and erasing its
// memory, each only after the gauge's serial number has been typed, with the
// memory summary read when the card opens and saving every project first.
class DangerZoneStore : public QObject
{
    Q_OBJECT
    // The serial number to type: info's sn, else the identity's; empty without one.
    Q_PROPERTY(QString serial READ serial NOTIFY serialChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY stateChanged)
    // {projects, files}, or null when not (yet) read.
    Q_PROPERTY(QVariant summary READ summary NOTIFY stateChanged)
    // The last action's success text, else empty.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Why the last save-all failed, else empty.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // A save-all is running.
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)

public:
    struct Summary
    {
        int projects = 0;
        int files = 0;
    };

    DangerZoneStore(ConnectionManager &manager, ParamsStore &params, StorageStore &storage, QObject *parent = nullptr);

    QString serial() const;
    bool isOpen() const { return m_open; }
    QVariant summary() const;
    const std::optional<Summary> &summaryValue() const { return m_summary; }
    QString message() const { return m_message; }
    QString error() const { return m_error; }
    bool saving() const { return m_saving; }

    // The typed text, trimmed, is the serial number (never when there is none).
    bool matches(const QString &typed) const;
    // The mismatch message for a non-empty text that does not match, else empty.
    Q_INVOKABLE QString serialMessage(const QString &typed) const;

    // Opening clears the last message and reads the summary.
    QCoro::Task<> show();
    Q_INVOKABLE void hide();
    // Each runs only when `typed` matches; true when done.
    QCoro::Task<bool> reset(QString typed);
    QCoro::Task<bool> erase(QString typed);
    QCoro::Task<> saveAll();

    Q_INVOKABLE void showCard();
    Q_INVOKABLE QCoro::QmlTask resetQml(const QString &typed);
    Q_INVOKABLE QCoro::QmlTask eraseQml(const QString &typed);
    Q_INVOKABLE QCoro::QmlTask saveAllQml();

signals:
    void serialChanged();
    void stateChanged();

private:
    bool canAct(const QString &typed) const;
    // The success text, or the failure's; the other one is cleared.
    void setMessage(QString message, QString error = {});
    void setSummary(std::optional<Summary> summary);

    ConnectionManager &m_manager;
    ParamsStore &m_params;
    StorageStore &m_storage;
    bool m_open = false;
    std::optional<Summary> m_summary;
    QString m_message;
    QString m_error;
    bool m_saving = false;
};
