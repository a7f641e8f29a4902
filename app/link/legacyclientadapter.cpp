// SPDX-License-Identifier: MIT
#include "legacyclientadapter.h"

namespace {

// Takes the client pointer by value, so the coroutine holds its own copy instead of referring to
// the adapter's member.
QCoro::Task<std::optional<LiveParams>> startListening(CliV1ClientPtr client)
{
    co_await client->listenStart();
    // A v1 client reports no measurement parameters, so nothing comes back.
    co_return std::nullopt;
}

} // namespace

LegacyClientAdapter::LegacyClientAdapter(CliV1ClientPtr client)
    : m_client(std::move(client))
{
}

// Listeners go straight to the v1 client: v1 listen events serve as live events, and removing one
// goes through the v1 client's remover.
Remover LegacyClientAdapter::onLive(std::function<void(const LiveEvent &)> listener)
{
    return m_client->onListen(std::move(listener));
}

Remover LegacyClientAdapter::onDisconnect(std::function<void(const CloseReason &)> listener)
{
    return m_client->onDisconnect(std::move(listener));
}

QCoro::Task<std::optional<LiveParams>> LegacyClientAdapter::liveStart()
{
    // Goes through the helper so the listenStart task can be returned with an empty parameter
    // result.
    return startListening(m_client);
}

QCoro::Task<> LegacyClientAdapter::liveStop()
{
    return m_client->listenStop();
}

QCoro::Task<> LegacyClientAdapter::setDateTime(QDateTime local)
{
    return m_client->setDateTime(std::move(local));
}

// The v1 client's task is returned directly; it is not awaited here.
QCoro::Task<> LegacyClientAdapter::firmwareUpload(QByteArray image, FirmwareUploadOptions options)
{
    return m_client->firmwareUpload(std::move(image), std::move(options));
}

QCoro::Task<> LegacyClientAdapter::reboot()
{
    return m_client->reboot();
}

QCoro::Task<> LegacyClientAdapter::disconnect(bool restore)
{
    // `restore` is passed on unchanged; the firmware update calls it with false.
    return m_client->disconnect(restore);
}
