// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <functional>
#include <optional>

// An ordered stream of messages from the host to the application half.
// The application creates the channel with a handler and passes id() as a
// command argument; the host posts to that id from any thread. Every message
// carries a running index from 0, and the handler sees them strictly in index
// order on the channel's thread: an early message waits for the lower ones.
class EventChannel : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QVariant &message)>;

    explicit EventChannel(Handler handler, QObject *parent = nullptr);
    ~EventChannel() override;

    QString id() const { return m_id; }
    bool isEnded() const { return m_ended; }

    // Host side, thread-safe. post() answers false once the channel is gone.
    static bool post(const QString &id, QVariant message);
    // Ends the channel after every message posted so far.
    static bool postEnd(const QString &id);
    static bool exists(const QString &id);
    // Drops every message posted so far that has not been delivered yet; later
    // posts are delivered as usual. For a sender that has stopped and whose
    // last messages must not arrive after it said so.
    static void discardPosted(const QString &id);

    // On the channel's thread: delivers every message posted so far now instead
    // of from the event loop, for a caller that must see them before it goes on.
    void deliverPosted();

    // Delivery side, on the channel's thread; normally reached through post().
    void receive(quint64 index, const QVariant &message);
    void receiveEnd(quint64 index);

signals:
    // The end marker was reached: every message below it has been delivered.
    void ended();
    // The handler threw; delivery of the following messages went on regardless.
    void handlerFailed(const QString &message);

private:
    void deliverReady();
    void skipDiscarded();

    QString m_id;
    Handler m_handler;
    quint64 m_nextIndex = 0;
    QMap<quint64, QVariant> m_held;
    std::optional<quint64> m_endIndex;
    bool m_ended = false;
    quint64 m_nextPostIndex = 0; // guarded by the registry lock
    std::atomic<quint64> m_discardBelow{0};
};
