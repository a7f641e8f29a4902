// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The Bluetooth LE central the link needs: adapter, scanning, one GATT
// connection per radio address, notifications and writes. Failures are thrown
// as AppError subclasses (TransportError with the client's text); the
// application shows the texts unchanged.
class BleCentral
{
public:
    enum class AdapterState { On, Off, Unknown };

    // One device seen by a scan.
    struct Device
    {
        QString address;
        QString name; // advertised name, empty when none
        int rssi = 0; // dBm
    };

    using ScanCallback = std::function<void(const QList<Device> &seenSoFar)>;
    using DisconnectCallback = std::function<void()>;
    using NotifyCallback = std::function<void(const QByteArray &)>;

    virtual ~BleCentral() = default;

    virtual QCoro::Task<AdapterState> adapterState() = 0;
    // Asks the system to switch the adapter on.
    virtual QCoro::Task<> enable() = 0;

    // Resolves once the scan runs; `onDevices` then receives, repeatedly, every
    // device seen so far. The scan ends by itself after `durationMs`.
    virtual QCoro::Task<> scan(qint64 durationMs, ScanCallback onDevices) = 0;
    virtual QCoro::Task<> stopScan() = 0;

    // `onDisconnected` runs when the link drops; it may also run after a
    // disconnect() that was asked for.
    virtual QCoro::Task<> connect(QString address, DisconnectCallback onDisconnected) = 0;
    virtual QCoro::Task<> disconnect(QString address) = 0;

    // UUIDs of the device's GATT services, in their 128-bit lower-case form.
    virtual QCoro::Task<QStringList> services(QString address) = 0;
    // The negotiated ATT MTU in bytes.
    virtual QCoro::Task<int> mtu(QString address) = 0;

    virtual QCoro::Task<> subscribe(QString address, QString service, QString characteristic, NotifyCallback onNotify) = 0;
    virtual QCoro::Task<> unsubscribe(QString address, QString service, QString characteristic) = 0;
    // One GATT write; with a response it resolves once the device acknowledged it.
    virtual QCoro::Task<> send(QString address, QString service, QString characteristic, QByteArray bytes, bool withResponse) = 0;
};
