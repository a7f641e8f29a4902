// SPDX-License-Identifier: MIT
#include "hostbletransport.h"

#include "chunkwriter.h"
#include "linkerrors.h"

#include <QStringList>
#include <algorithm>
#include <exception>

HostBleTransport::HostBleTransport(BleCentral &central, BleGauge gauge)
    : m_central(central)
    , m_gauge(std::move(gauge))
{
}

int HostBleTransport::chunk() const
{
    // Gives 0 until setUpLink has made a writer and after finish() has dropped it.
    return m_connected && m_writer ? m_writer->chunk() : 0;
}

QCoro::Task<> HostBleTransport::open()
{
    // Keeps this transport alive across the awaits below.
    auto self = shared_from_this();
    // Cleared so that a drop during this open is reported as a loss.
    m_closing = false;
    std::weak_ptr<Transport> weak = weak_from_this();
    // Callbacks are named: g++ 12 destroys a lambda temporary inside co_await twice.
    auto onDisconnected = [weak] {
        if (const auto transport = weak.lock())
            static_cast<HostBleTransport &>(*transport).onDisconnected();
    };
    co_await m_central.connect(m_gauge.address, onDisconnected);
    // Set before setup so that a drop during setup clears it and setUpLink can see that.
    m_connected = true;
    std::exception_ptr failure;
    // Only AppError failures lead to the cleanup and disconnect below.
    try {
        co_await setUpLink();
    } catch (const AppError &) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    m_closing = true;
    // Dropped first: a link that never opened reports no close.
    m_connected = false;
    m_profile.reset();
    m_writer.reset();
    try {
        // Disconnect errors are ignored; the setup failure is the one rethrown.
        co_await m_central.disconnect(m_gauge.address);
    } catch (const AppError &) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> HostBleTransport::setUpLink()
{
    // The profile and the chunk size are chosen before subscribing, because the writer needs both.
    const BleProfile profile = co_await pickProfile();
    const int chunk = co_await chunkFor(profile);
    std::weak_ptr<Transport> weak = weak_from_this();
    auto onNotify = [weak](const QByteArray &bytes) {
        const auto transport = weak.lock();
        // Empty notifications are dropped, and nothing is passed on once the transport is gone.
        if (transport && !bytes.isEmpty())
            static_cast<HostBleTransport &>(*transport).m_data.notify(bytes);
    };
    co_await m_central.subscribe(m_gauge.address, profile.service, profile.notify, onNotify);
    // The link may have dropped while it was being set up.
    if (!m_connected)
        throw TransportError(bluetoothDroppedText());
    // The profile and writer are stored only after the whole setup succeeded, so chunk() stays 0
    // until then.
    m_profile = profile;
    m_writer = makeWriter(profile, chunk);
}

QCoro::Task<BleProfile> HostBleTransport::pickProfile()
{
    QStringList services;
    try {
        // If the service list cannot be read, no profile matches and the first known profile is
        // used.
        services = co_await m_central.services(m_gauge.address);
    } catch (const AppError &) {
    }
    for (const BleProfile &profile : bleProfiles()) {
        // Profiles are tried in the order bleProfiles() gives them; the first one whose service
        // the device offers wins, with UUIDs compared case-insensitively.
        if (services.contains(profile.service, Qt::CaseInsensitive))
            co_return profile;
    }
    co_return bleProfiles().constFirst();
}

QCoro::Task<int> HostBleTransport::chunkFor(const BleProfile &profile)
{
    int mtu = assumedMtu;
    try {
        // If the MTU cannot be read, the default BLE MTU of 23 is assumed.
        mtu = co_await m_central.mtu(m_gauge.address);
    } catch (const AppError &) {
    }
    // Three bytes of each MTU go to the ATT header. Example: MTU 23 gives 20, then capped by the
    // profile's maxChunk and raised to at least ChunkWriter::smallestChunk.
    co_return std::max(ChunkWriter::smallestChunk, std::min(profile.maxChunk, mtu - 3));
}

std::shared_ptr<ChunkWriter> HostBleTransport::makeWriter(const BleProfile &profile, int chunk) const
{
    BleCentral &central = m_central;
    // The lambda holds a reference to the central but copies the address and profile, so it does
    // not depend on this transport's members.
    auto send = [&central, address = m_gauge.address, profile](QByteArray piece) {
        return central.send(address, profile.service, profile.write, std::move(piece), profile.withResponse);
    };
    return std::make_shared<ChunkWriter>(std::move(send), chunk);
}

QCoro::Task<> HostBleTransport::close()
{
    // Closing a transport that is already closed does nothing.
    if (!m_connected)
        co_return;
    auto self = shared_from_this();
    // Marks the coming disconnect as intended, so onDisconnected reports no loss.
    m_closing = true;
    if (m_profile) {
        try {
            // Unsubscribe and disconnect errors are ignored, so close always reaches finish().
            co_await m_central.unsubscribe(m_gauge.address, m_profile->service, m_profile->notify);
        } catch (const AppError &) {
        }
    }
    try {
        co_await m_central.disconnect(m_gauge.address);
    } catch (const AppError &) {
    }
    // Reports the close unless the disconnect callback already did; finish() acts only while still
    // connected.
    finish(std::nullopt);
}

QCoro::Task<> HostBleTransport::write(QByteArray bytes)
{
    if (!m_connected || !m_writer)
        throw TransportError(portClosedText());
    // Held here too: close() drops the transport's own reference.
    const std::shared_ptr<ChunkWriter> writer = m_writer;
    co_await writer->write(std::move(bytes));
}

void HostBleTransport::onDisconnected()
{
    // During close() or a failed open() the drop is a plain close; otherwise it is reported as a
    // lost Bluetooth link.
    finish(m_closing ? CloseReason() : CloseReason(bluetoothDroppedText().text()));
}

void HostBleTransport::finish(const CloseReason &reason)
{
    // The close is reported at most once per connected period.
    if (!m_connected)
        return;
    m_connected = false;
    // The writer is dropped but the profile is kept, so profile() still shows the last radio
    // module used.
    m_writer.reset();
    m_closed.notify(reason);
}
