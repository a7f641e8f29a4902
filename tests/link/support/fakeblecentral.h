// SPDX-License-Identifier: MIT
#pragma once

#include "blecentral.h"
#include "clock.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

// A BLE central played by the test: scans report scripted devices on the
// clock, each operation can be made to fail, sends are recorded, and the test
// pushes notifications and drops links.
class FakeBleCentral : public BleCentral
{
public:
    explicit FakeBleCentral(Clock &clock);
    ~FakeBleCentral() override;

    QCoro::Task<AdapterState> adapterState() override;
    QCoro::Task<> enable() override;
    QCoro::Task<> scan(qint64 durationMs, ScanCallback onDevices) override;
    QCoro::Task<> stopScan() override;
    QCoro::Task<> connect(QString address, DisconnectCallback onDisconnected) override;
    QCoro::Task<> disconnect(QString address) override;
    QCoro::Task<QStringList> services(QString address) override;
    QCoro::Task<int> mtu(QString address) override;
    QCoro::Task<> subscribe(QString address, QString service, QString characteristic, NotifyCallback onNotify) override;
    QCoro::Task<> unsubscribe(QString address, QString service, QString characteristic) override;
    QCoro::Task<> send(QString address, QString service, QString characteristic, QByteArray bytes, bool withResponse) override;

    // The script. An error text makes that operation fail with it.
    AdapterState state = AdapterState::On;
    std::optional<QString> scanError;
    std::optional<QString> connectError;
    std::optional<QString> servicesError;
    std::optional<QString> mtuError;
    std::optional<QString> subscribeError;
    QStringList serviceList;
    int mtuValue = 247;
    // Virtual time one send takes.
    qint64 sendDelayMs = 0;
    // Decides per piece whether a send fails, and with which text.
    std::function<std::optional<QString>(const QByteArray &piece)> sendFailure;

    // Every scan reports `devices`, the full list seen so far, `afterMs` after it starts.
    void addScanStep(qint64 afterMs, QList<Device> devices);
    // Delivers a notification to every subscription.
    void notify(const QByteArray &bytes);
    // The link to `address` is lost.
    void dropLink(const QString &address);

    // What the client did.
    struct Sent
    {
        QString address;
        QString service;
        QString characteristic;
        QByteArray bytes;
        bool withResponse = false;
    };
    QList<Sent> sends;
    QList<int> sentSizes() const;
    QByteArray sentBytes() const;
    bool isScanning() const { return !m_scanTimers.isEmpty(); }
    int scanCount() const { return m_scanCount; }
    int stopScanCount() const { return m_stopScanCount; }
    bool isConnected(const QString &address) const { return m_links.contains(address); }
    bool isSubscribed() const { return !m_subscriptions.isEmpty(); }
    QStringList subscribedCharacteristics() const { return m_subscriptions.keys(); }
    int disconnectCount() const { return m_disconnectCount; }

private:
    void endScan();
    void requireLink(const QString &address) const;

    Clock &m_clock;
    QList<std::pair<qint64, QList<Device>>> m_scanSteps;
    QList<Clock::Handle> m_scanTimers;
    int m_scanCount = 0;
    int m_stopScanCount = 0;
    int m_disconnectCount = 0;
    QHash<QString, DisconnectCallback> m_links;
    QHash<QString, NotifyCallback> m_subscriptions; // by characteristic
};
