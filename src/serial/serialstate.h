// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The registry of open serial ports, one per process. Each open port has a writer
// handle used by write() under the registry lock, and a reader thread with its
// own handle that posts to the port's event channel. A port ends either by
// close() (quietly) or by its reader after a loss (one "closed" message); whoever
// removes the entry from the registry owns the ending.
class SerialState
{
public:
    SerialState();
    ~SerialState();
    SerialState(const SerialState &) = delete;
    SerialState &operator=(const SerialState &) = delete;

    // Answers the new port's id: 1 for the first, never reused.
    quint32 open(const QString &path, quint32 baudRate, const QString &channel);
    void write(quint32 id, const QByteArray &data);
    // An unknown id is not an error.
    void close(quint32 id);

    static constexpr char kPortClosed[] = "Порт закрито";

private:
    struct Entry;

    bool releaseLost(quint32 id);
    // Under the lock: removes a port whose loss a write noticed and posts its "closed" message.
    void endLost(std::map<quint32, std::unique_ptr<Entry>>::iterator entry, const QString &reason);
    void joinFinished();

    std::mutex m_lock;
    std::map<quint32, std::unique_ptr<Entry>> m_ports;
    // Readers that ended after a loss, waiting to be joined.
    std::vector<std::thread> m_finished;
    std::atomic<quint32> m_nextId{0};
};
