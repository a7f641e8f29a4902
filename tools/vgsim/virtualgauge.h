// SPDX-License-Identifier: MIT
#pragma once

#include "simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

class Clock;

// A virtual VG gauge on the wire: takes the bytes the program writes, answers
// on its command line or in protocol v2, streams live readings, keeps its
// storage in a real folder and plays the faults of its options. Runs on one
// thread with all its timers on `clock`.
class VirtualGauge
{
public:
    using Send = std::function<void(const QByteArray &)>;

    // What the gauge runs at the moment.
    enum class Mode {
        CommandLine, // application firmware, command line
        ProtocolV2,  // application firmware, switched to protocol v2
        Bootloader,  // the bootloader's command line
        Restarting,  // restarting or flashing: nothing on the link
    };

    VirtualGauge(Clock &clock, SimOptions options);
    ~VirtualGauge();
    VirtualGauge(const VirtualGauge &) = delete;
    VirtualGauge &operator=(const VirtualGauge &) = delete;

    // Where the gauge's bytes go.
    void setSend(Send send);
    // A pulled cable: the runner ends the link (closes the pty, drops the transport).
    // Also called when the gauge restarts. The gauge is reachable again at once
    // (answering once a restart is over), back on its command line.
    void setOnDrop(std::function<void()> onDrop);
    // The gauge is up again after a restart.
    void setOnBoot(std::function<void()> onBoot);
    // Bytes from the program.
    void receive(QByteArrayView bytes);

    const SimOptions &options() const;
    QString storageRoot() const;
    // Removes the storage folder the gauge made for itself (not one it was given),
    // for a process that leaves without running destructors.
    void removeOwnStorage();

    // The program opened the port: the command line greets with its banner.
    void hostOpened();
    // Pulls the cable now.
    void pullCable();
    // A memory screen opened or closed on the gauge.
    void setMemoryScreenOpen(bool open);
    // An accessory plugged in ("periph_light"…) or removed (empty); sends a periph event.
    void setAccessory(const QString &conn, const QString &name = QString());
    // The charger's state word ("charging", "fault"…) and current limit ("none" or mA).
    void setCharger(const QString &state, const QString &limit = QStringLiteral("none"));

    Mode mode() const;
    // The installed application firmware's version (empty when there is none).
    QString firmwareVersion() const;

    // A firmware image this gauge understands: hexadecimal text in CR LF lines
    // whose first bytes name the model and version. A model other than the
    // gauge's makes the bootloader reject it after the transfer.
    static QByteArray firmwareImage(const QString &model, const QString &version, int bodyBytes = 4096);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
