// SPDX-License-Identifier: MIT
#pragma once

#include "blecentral.h"
#include "blegauge.h"
#include "bleprofile.h"
#include "transport.h"

#include <memory>
#include <optional>

class ChunkWriter;

// A gauge's byte stream over Bluetooth LE: the radio module's notify
// characteristic brings the bytes, its write characteristic takes them in
// pieces sized to the negotiated MTU.
class HostBleTransport : public Transport
{
public:
    HostBleTransport(BleCentral &central, BleGauge gauge);

    TransportKind kind() const override { return TransportKind::Ble; }
    QString label() const override { return bleLabel(m_gauge.name); }
    // Fails with the client's error when the device does not connect or cannot
    // be subscribed to; the device is then disconnected again.
    QCoro::Task<> open() override;
    QCoro::Task<> close() override;
    QCoro::Task<> write(QByteArray bytes) override;

    // The advertised name.
    QString name() const { return m_gauge.name; }
    // The current write piece size; 0 while closed.
    int chunk() const;
    // The radio module in use; nothing until opened.
    std::optional<BleProfile> profile() const { return m_profile; }

    static constexpr int assumedMtu = 23;

private:
    QCoro::Task<> setUpLink();
    QCoro::Task<BleProfile> pickProfile();
    QCoro::Task<int> chunkFor(const BleProfile &profile);
    std::shared_ptr<ChunkWriter> makeWriter(const BleProfile &profile, int chunk) const;
    void onDisconnected();
    void finish(const CloseReason &reason);

    BleCentral &m_central;
    BleGauge m_gauge;
    bool m_connected = false;
    bool m_closing = false;
    std::optional<BleProfile> m_profile;
    std::shared_ptr<ChunkWriter> m_writer;
};
