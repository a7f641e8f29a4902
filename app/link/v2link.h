// SPDX-License-Identifier: MIT
#pragma once

#include "asyncqueue.h"
#include "clock.h"
#include "completion.h"
#include "transport.h"
#include "v2line.h"

#include <QByteArray>
#include <QCoroTask>
#include <memory>
#include <optional>

// What a request answers: the final OK line's fields, the rows before it and the
// verified binary block, when one came.
struct V2Answer
{
    V2Fields fields;
    QList<V2Fields> rows;
    std::optional<QByteArray> bin;
};

struct V2RequestOptions
{
    qint64 timeoutMs = 2000;
    QByteArray payload; // sent right after the request line
};

// The framing layer of protocol v2 on a transport: numbers and writes requests one
// at a time, cuts the received bytes into lines and binary blocks, matches answers
// to the pending request and publishes events.
class V2Link : public std::enable_shared_from_this<V2Link>
{
public:
    // An incomplete line longer than this is dropped up to its line feed.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;
    // After a time-out the next request waits until the link has been quiet this long.
    static constexpr qint64 kQuietMs = 500;

    // Listens on the transport at once.
    V2Link(TransportPtr transport, Clock &clock);
    ~V2Link();
    V2Link(const V2Link &) = delete;
    V2Link &operator=(const V2Link &) = delete;

    // Fails with DeviceError, BinCrcError, TimeoutError, DisconnectedError or the
    // transport's write error.
    QCoro::Task<V2Answer> request(QString command, QList<V2Arg> args = {}, V2RequestOptions options = {});

    Remover onEvent(std::function<void(const QString &name, const V2Fields &fields)> listener);
    Remover onClose(std::function<void(const CloseReason &)> listener);

    bool isOpen() const { return m_open; }
    // Stops listening on the transport; a link still open counts as closed, without error.
    void dispose();

private:
    struct Pending;

    int takeId();
    QCoro::Task<> waitQuiet();
    QCoro::Task<> sleepUnlessClosed(qint64 ms);

    void receive(const QByteArray &chunk);
    // Consumes binary bytes at `pos`; answers the new position.
    qsizetype takeBinary(qsizetype pos);
    void handleLine(QByteArrayView bytes);
    void startBlock(const V2Line &header);
    void finishBlock();
    void handleAnswer(const V2Line &line);
    void settle(std::exception_ptr error);
    void handleClose(const CloseReason &reason);

    TransportPtr m_transport;
    Clock &m_clock;
    AsyncQueue m_queue;
    Remover m_removeData;
    Remover m_removeClose;
    bool m_open = true;
    CloseReason m_closeReason;
    int m_nextId = 1;
    std::shared_ptr<Pending> m_pending;
    std::optional<Completion<>> m_quiet; // wakes a quiet wait when the link closes

    QByteArray m_buffer;
    qsizetype m_scanned = 0;   // bytes at the buffer's start known to hold no line feed
    bool m_receiving = false;  // a chunk arriving meanwhile is only appended
    bool m_skipLine = false;   // dropping an overlong line up to its line feed
    qint64 m_binRemaining = 0;
    std::shared_ptr<Pending> m_binOwner; // the request a block is kept for
    QByteArray m_block;
    std::uint32_t m_blockCrc = 0;
    qint64 m_lastReceived;

    ListenerSet<const QString &, const V2Fields &> m_events;
    ListenerSet<const CloseReason &> m_closed;
};

using V2LinkPtr = std::shared_ptr<V2Link>;
