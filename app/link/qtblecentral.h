// SPDX-License-Identifier: MIT
#pragma once

#include "blecentral.h"
#include "clock.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QLowEnergyCharacteristic;
class QLowEnergyController;
class QLowEnergyService;

// The BLE central over Qt Bluetooth: the default adapter, a low-energy
// discovery agent for scans and one controller per connected address. Every
// wait for the radio is limited on the clock. Without an adapter every
// operation fails with a plain text.
class QtBleCentral : public BleCentral
{
public:
    explicit QtBleCentral(Clock &clock = Clock::system());
    ~QtBleCentral() override;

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

private:
    // One connected device.
    struct Link
    {
        QPointer<QLowEnergyController> controller;
        bool servicesKnown = false;
        QHash<QString, QPointer<QLowEnergyService>> services;
        QHash<QString, QMetaObject::Connection> subscriptions; // by service and characteristic
    };

    QBluetoothLocalDevice *localDevice();
    void noteDevice(const QBluetoothDeviceInfo &info);
    void endScan();
    QBluetoothDeviceInfo knownDevice(const QString &address) const;
    std::shared_ptr<Link> linkOf(const QString &address) const;
    void dropLink(const QString &address);
    QCoro::Task<QLowEnergyService *> serviceObject(QString address, QString service);
    QCoro::Task<> writeNotifyConfig(QString address, QString service, QString characteristic, QByteArray value);

    // Parent and connection context of every Qt object made here.
    QObject m_owner;
    Clock &m_clock;
    QBluetoothLocalDevice *m_localDevice = nullptr;
    QBluetoothDeviceDiscoveryAgent *m_agent = nullptr;
    ClockTimer m_scanTimer;
    ScanCallback m_onDevices;
    QStringList m_scanOrder; // addresses in the order the running scan saw them
    QHash<QString, QBluetoothDeviceInfo> m_known;
    QHash<QString, std::shared_ptr<Link>> m_links;
};
