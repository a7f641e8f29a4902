// SPDX-License-Identifier: MIT
#include "eventchannel.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <exception>

namespace {

// Live channels by id. Posting holds the lock while it queues the delivery, and a
// channel leaves the registry under the same lock before it is destroyed, so a
// post never reaches a dead object.
struct Registry
{
    QMutex lock;
    QHash<QString, EventChannel *> channels;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Ids run "ch1", "ch2", … and are never reused within the process.
std::atomic<quint64> nextChannelNumber{1};

} // namespace

EventChannel::EventChannel(Handler handler, QObject *parent)
    : QObject(parent)
    , m_id(QStringLiteral("ch%1").arg(nextChannelNumber++))
    , m_handler(std::move(handler))
{
    QMutexLocker locker(&registry().lock);
    registry().channels.insert(m_id, this);
}

EventChannel::~EventChannel()
{
    QMutexLocker locker(&registry().lock);
    registry().channels.remove(m_id);
}

bool EventChannel::exists(const QString &id)
{
    QMutexLocker locker(&registry().lock);
    return registry().channels.contains(id);
}

bool EventChannel::post(const QString &id, QVariant message)
{
    QMutexLocker locker(&registry().lock);
    EventChannel *channel = registry().channels.value(id);
    if (!channel)
        return false;
    // The index is taken under the registry lock, so indices follow the order of the posts.
    // Deliveries queued from different threads can still arrive out of order; receive() puts them
    // back in order through m_held.
    const quint64 index = channel->m_nextPostIndex++;
    QMetaObject::invokeMethod(
        channel, [channel, index, message = std::move(message)] { channel->receive(index, message); },
        Qt::QueuedConnection);
    return true;
}

bool EventChannel::postEnd(const QString &id)
{
    QMutexLocker locker(&registry().lock);
    EventChannel *channel = registry().channels.value(id);
    if (!channel)
        return false;
    // Does not advance the post counter: after posts 0, 1 and 2 the end index is 3, just past the
    // last message.
    const quint64 index = channel->m_nextPostIndex;
    QMetaObject::invokeMethod(channel, [channel, index] { channel->receiveEnd(index); }, Qt::QueuedConnection);
    return true;
}

void EventChannel::discardPosted(const QString &id)
{
    QMutexLocker locker(&registry().lock);
    if (EventChannel *channel = registry().channels.value(id))
        channel->m_discardBelow = channel->m_nextPostIndex;
}

void EventChannel::deliverPosted()
{
    // Runs the queued invokeMethod calls for this object now, in the order they were queued.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void EventChannel::skipDiscarded()
{
    const quint64 floor = m_discardBelow;
    if (m_nextIndex >= floor)
        return;
    m_nextIndex = floor;
    // With floor 5 and m_nextIndex 2, delivery jumps to 5, entries 2 to 4 are erased and entries 5
    // and up stay.
    m_held.erase(m_held.begin(), m_held.lowerBound(floor));
}

void EventChannel::receive(quint64 index, const QVariant &message)
{
    skipDiscarded();
    // Discarded or repeated indices fall below m_nextIndex and are dropped, as is anything
    // arriving after the end.
    if (m_ended || index < m_nextIndex)
        return;
    m_held.insert(index, message);
    deliverReady();
}

void EventChannel::receiveEnd(quint64 index)
{
    if (m_ended)
        return;
    skipDiscarded();
    m_endIndex = index;
    deliverReady();
}

void EventChannel::deliverReady()
{
    // Lets the loop notice a handler that deleted this channel and stop touching it.
    QPointer<EventChannel> self(this);
    QStringList failures;
    // Stops at the first gap in the indices, or at the end index; a message at or past the end
    // index is never handed on.
    while (!m_held.isEmpty() && m_held.firstKey() == m_nextIndex
           && !(m_endIndex && m_nextIndex >= *m_endIndex)) {
        const QVariant message = m_held.take(m_nextIndex++);
        try {
            m_handler(message);
        } catch (const std::exception &e) {
            failures.append(QString::fromUtf8(e.what()));
        } catch (...) {
            failures.append(QStringLiteral("unknown failure"));
        }
        if (!self)
            return; // the handler closed its own channel
    }
    // Failures are emitted only after the loop, so a throwing handler never interrupts in-order
    // delivery.
    for (const QString &failure : std::as_const(failures)) {
        emit handlerFailed(failure);
        if (!self)
            return;
    }
    // Fires once: m_ended blocks later receiveEnd calls, and receive() drops any message that
    // arrives afterwards.
    if (m_endIndex && m_nextIndex >= *m_endIndex) {
        m_ended = true;
        m_held.clear();
        emit ended();
    }
}
