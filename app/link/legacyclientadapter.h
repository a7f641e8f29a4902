// SPDX-License-Identifier: MIT
#pragma once

#include "cliv1client.h"
#include "deviceclient.h"

// A connected protocol v1 client in the shape the connection manager works with:
// a v2 gauge with fewer abilities.
class LegacyClientAdapter : public DeviceClient
{
public:
    explicit LegacyClientAdapter(CliV1ClientPtr client);

    int protocol() const override { return 1; }
    DeviceIdentity identity() const override { return m_client->identity(); }
    bool isConnected() const override { return m_client->isConnected(); }
    bool listening() const override { return m_client->listening(); }
    TransportKind transportKind() const override { return m_client->transport()->kind(); }
    const CliV1ClientPtr &client() const { return m_client; }

    Remover onLive(std::function<void(const LiveEvent &)> listener) override;
    Remover onDisconnect(std::function<void(const CloseReason &)> listener) override;

    // Protocol v1 reports no measurement parameters.
    QCoro::Task<std::optional<LiveParams>> liveStart() override;
    QCoro::Task<> liveStop() override;
    QCoro::Task<> setDateTime(QDateTime local) override;
    QCoro::Task<> firmwareUpload(QByteArray image, FirmwareUploadOptions options) override;
    QCoro::Task<> reboot() override;
    QCoro::Task<> disconnect(bool restore = true) override;

private:
    CliV1ClientPtr m_client;
};
