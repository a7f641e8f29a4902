// SPDX-License-Identifier: MIT
#pragma once

#include "serialdevice.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class StopSignal;

// The loop of a port's reader thread: posts what the port receives to the
// port's event channel until serial_close stops it or the port is lost.
class PortReader
{
public:
    // Removes the port's registry entry after a loss, answering false when
    // serial_close removed it first.
    using Release = std::function<bool()>;

    PortReader(SerialDevice device, QString channel, std::shared_ptr<StopSignal> stop, Release release);

    void run();

    // The one "closed" message of a lost port; a null error when the channel went away.
    static QVariantMap closedMessage(const QVariant &error);

    static constexpr int kBufferSize = 4096;
    static constexpr int kWaitMs = 50;
    static constexpr char kDisconnected[] = "Пристрій відключено";

private:
    SerialDevice m_device;
    QString m_channel;
    std::shared_ptr<StopSignal> m_stop;
    Release m_release;
};
