// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "gaugeclock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <optional>
#include <qcoroqmltask.h>

class ConnectionManager;

// The clock card's state: the PC time and, from a v2 gauge, the gauge's time
// with its drift, both moving on once a second while a card shows them; and the
// setting of the gauge's clock to the PC's with its result or error.
class ClockStore : public QObject
{
    Q_OBJECT
    // While true the times move on each second; turning it on reads the gauge's time.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Numeric date and HH:MM:SS.
    Q_PROPERTY(QString pcTime READ pcTime NOTIFY timeChanged)
    // Empty until read (and with protocol v1).
    Q_PROPERTY(QString gaugeTime READ gaugeTime NOTIFY timeChanged)
    // "+3 s" or "−5 s"; empty under 2 s or without a gauge time.
    Q_PROPERTY(QString drift READ drift NOTIFY timeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // "Set to …" after the last setting, else empty.
    Q_PROPERTY(QString result READ result NOTIFY stateChanged)
    // The last setting's failure, else empty.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    static constexpr qint64 kTickMs = 1000;

    ClockStore(ConnectionManager &manager, Clock &clock, WallClock pcNow, QObject *parent = nullptr);
    ~ClockStore() override;

    bool active() const { return m_timer.isActive(); }
    void setActive(bool active);
    QString pcTime() const;
    QString gaugeTime() const;
    QString drift() const;
    bool busy() const { return m_busy; }
    QString result() const { return m_result; }
    QString error() const { return m_error; }
    // Gauge time minus PC time in whole seconds; nothing without a gauge time.
    std::optional<int> driftSeconds() const;

    // Reads the gauge's time (v2 only); an unreadable time leaves it unknown.
    QCoro::Task<> readGauge();
    QCoro::Task<> setToPc();
    Q_INVOKABLE QCoro::QmlTask setToPcQml();

signals:
    void activeChanged();
    void timeChanged();
    void stateChanged();

private:
    struct Reading
    {
        QDateTime gauge;
        QDateTime pc;
    };

    std::optional<QDateTime> shownGaugeTime() const;
    void setReading(std::optional<Reading> reading);
    void setOutcome(bool busy, QString result, QString error);

    ConnectionManager &m_manager;
    Clock &m_clock;
    WallClock m_pcNow;
    ClockTimer m_timer;
    std::optional<Reading> m_reading;
    bool m_busy = false;
    QString m_result;
    QString m_error;
};
