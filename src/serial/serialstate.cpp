// SPDX-License-Identifier: MIT
#include "serialstate.h"

#include "eventchannel.h"
#include "hosterror.h"
#include "portreader.h"
#include "serialdevice.h"
#include "stopsignal.h"

#include <system_error>

struct SerialState::Entry
{
    SerialDevice writer;
    QString channel;
    std::shared_ptr<StopSignal> stop;
    std::thread reader;
};

SerialState::SerialState() = default;

SerialState::~SerialState()
{
    std::map<quint32, std::unique_ptr<Entry>> ports;
    {
        const std::lock_guard locker(m_lock);
        ports.swap(m_ports);
    }
    for (auto &[id, entry] : ports)
        entry->stop->raise();
    for (auto &[id, entry] : ports) {
        if (entry->reader.joinable())
            entry->reader.join();
    }
    joinFinished();
}

quint32 SerialState::open(const QString &path, quint32 baudRate, const QString &channel)
{
    joinFinished();

    SerialDevice writer = SerialDevice::open(path, baudRate);
    SerialDevice readHandle = writer.duplicate();
    auto stop = std::make_shared<StopSignal>();
    const quint32 id = m_nextId.fetch_add(1) + 1;

    // The lock is held until the thread handle is stored: a reader that fails at
    // once waits for it before it removes its entry.
    const std::lock_guard locker(m_lock);
    auto entry = std::make_unique<Entry>(Entry{std::move(writer), channel, stop, {}});
    Entry &stored = *entry;
    m_ports.emplace(id, std::move(entry));
    PortReader reader(std::move(readHandle), channel, stop, [this, id] { return releaseLost(id); });
    try {
        stored.reader = std::thread([reader = std::move(reader)]() mutable { reader.run(); });
    } catch (const std::system_error &e) {
        m_ports.erase(id);
        throw HostError(QString::fromLocal8Bit(e.what()));
    }
    return id;
}

void SerialState::write(quint32 id, const QByteArray &data)
{
    // Held for the whole write so that writes to one port never interleave.
    const std::lock_guard locker(m_lock);
    const auto it = m_ports.find(id);
    if (it == m_ports.end())
        throw HostError(QString::fromUtf8(kPortClosed));
    Entry &entry = *it->second;
    try {
        entry.writer.writeAll(data);
    } catch (const HostError &e) {
        // The write noticed the loss before the reader did: end the port as the
        // reader would, with this write's reason, so the loss is reported once.
        if (entry.writer.isHungUp())
            endLost(it, e.message());
        throw;
    }
}

void SerialState::endLost(std::map<quint32, std::unique_ptr<Entry>>::iterator entry, const QString &reason)
{
    // A raised stop sends the reader home quietly; it is joined later, like a lost one.
    entry->second->stop->raise();
    m_finished.push_back(std::move(entry->second->reader));
    EventChannel::post(entry->second->channel, PortReader::closedMessage(reason));
    m_ports.erase(entry); // closes the writer
}

void SerialState::close(quint32 id)
{
    std::unique_ptr<Entry> entry;
    {
        const std::lock_guard locker(m_lock);
        const auto it = m_ports.find(id);
        if (it != m_ports.end()) {
            entry = std::move(it->second);
            m_ports.erase(it);
        }
    }
    joinFinished();
    if (!entry)
        return;
    entry->stop->raise();
    if (entry->reader.joinable())
        entry->reader.join();
    // Data read just before the stop may still wait for delivery; it must not arrive now.
    EventChannel::discardPosted(entry->channel);
    // The entry goes here, closing the writer after the reader's handle.
}

bool SerialState::releaseLost(quint32 id)
{
    const std::lock_guard locker(m_lock);
    const auto it = m_ports.find(id);
    if (it == m_ports.end())
        return false;
    // A thread cannot join itself; the next open, close or the destructor does.
    m_finished.push_back(std::move(it->second->reader));
    m_ports.erase(it); // closes the writer
    return true;
}

void SerialState::joinFinished()
{
    std::vector<std::thread> finished;
    {
        const std::lock_guard locker(m_lock);
        finished.swap(m_finished);
    }
    for (std::thread &thread : finished)
        thread.join();
}
