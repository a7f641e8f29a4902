// SPDX-License-Identifier: MIT
#include "v2link.h"

#include "crc32.h"
#include "linkerrors.h"

#include <limits>

// The one request in flight: its id, the answer filled from rows, OK and BIN lines, its time
// limit, and the completion that request() awaits.
struct V2Link::Pending
{
    explicit Pending(Clock &clock)
        : timer(clock)
    {
    }

    int id = 0;
    QString command;
    V2Answer answer;
    ClockTimer timer;
    bool timedOut = false;
    Completion<> settled;
};

V2Link::V2Link(TransportPtr transport, Clock &clock)
    : m_transport(std::move(transport))
    , m_clock(clock)
    , m_lastReceived(std::numeric_limits<qint64>::min() / 2)
{
    // The callbacks capture a raw `this`; the destructor and dispose() remove them.
    m_removeData = m_transport->onData([this](const QByteArray &chunk) { receive(chunk); });
    m_removeClose = m_transport->onClose([this](const CloseReason &reason) { handleClose(reason); });
}

V2Link::~V2Link()
{
    m_removeData();
    m_removeClose();
}

QCoro::Task<V2Answer> V2Link::request(QString command, QList<V2Arg> args, V2RequestOptions options)
{
    // `self` keeps the link alive across the awaits. The queue lets one request at a time through,
    // so the single m_pending slot is enough. The link may have closed while this request waited
    // its turn.
    auto self = shared_from_this();
    AsyncQueue::Turn turn = co_await m_queue.enter();
    if (!m_open)
        throw DisconnectedError(m_closeReason);

    auto pending = std::make_shared<Pending>(m_clock);
    pending->id = takeId();
    pending->command = command;
    // The weak pointer and the identity check make a timer that fires after its request settled do
    // nothing.
    pending->timer.start(options.timeoutMs, [this, weak = std::weak_ptr(pending)] {
        const auto pending = weak.lock();
        if (!pending || m_pending != pending)
            return;
        pending->timedOut = true;
        settle(std::make_exception_ptr(TimeoutError(pending->command)));
    });
    // The request is registered before writing, so an answer that arrives during the write is
    // matched.
    m_pending = pending;

    QByteArray bytes = encodeV2Request(pending->id, command, args);
    bytes.append('\n');
    // A binary payload follows the line feed in the same write.
    bytes.append(options.payload);
    std::exception_ptr writeError;
    try {
        co_await m_transport->write(bytes);
    } catch (...) {
        writeError = std::current_exception();
    }
    // An answer or the timeout may already have settled the request before the write failed.
    if (writeError && m_pending == pending)
        settle(writeError);

    std::exception_ptr error;
    try {
        co_await pending->settled;
    } catch (...) {
        error = std::current_exception();
    }
    // Even after a timeout the link waits for quiet before the next request may run, then rethrows
    // the TimeoutError.
    if (pending->timedOut)
        co_await waitQuiet();
    if (error)
        std::rethrow_exception(error);
    co_return std::move(pending->answer);
}

Remover V2Link::onEvent(std::function<void(const QString &, const V2Fields &)> listener)
{
    return m_events.add(std::move(listener));
}

Remover V2Link::onClose(std::function<void(const CloseReason &)> listener)
{
    return m_closed.add(std::move(listener));
}

// The link detaches from the transport first, then closes with no reason, which fails any pending
// request.
void V2Link::dispose()
{
    m_removeData();
    m_removeClose();
    handleClose(std::nullopt);
}

int V2Link::takeId()
{
    const int id = m_nextId;
    // After 65535 the ids wrap to 1, skipping 0.
    m_nextId = id == 65535 ? 1 : id + 1;
    return id;
}

// A late answer to a timed-out request must not be taken for the next one's:
// wait until nothing has arrived for kQuietMs, or the link closes.
QCoro::Task<> V2Link::waitQuiet()
{
    const qint64 start = m_clock.now();
    while (m_open) {
        // Each received chunk moves m_lastReceived, so the quiet window restarts and the loop
        // sleeps again.
        const qint64 left = std::max(start, m_lastReceived) + kQuietMs - m_clock.now();
        if (left <= 0)
            break;
        co_await sleepUnlessClosed(left);
    }
}

QCoro::Task<> V2Link::sleepUnlessClosed(qint64 ms)
{
    const Completion<> woken;
    ClockTimer timer(m_clock);
    timer.start(ms, [woken] { woken.complete(); });
    // m_quiet lets handleClose end the sleep at once.
    m_quiet = woken;
    co_await woken;
    m_quiet.reset();
}

void V2Link::receive(const QByteArray &chunk)
{
    if (!m_open)
        return;
    m_lastReceived = m_clock.now();
    m_buffer.append(chunk);
    // The m_receiving guard makes re-entrant calls only append their bytes.
    if (m_receiving)
        return; // a listener fed more bytes; the running loop below takes them
    // A listener may drop the last owner of this link.
    const auto keep = weak_from_this().lock();
    m_receiving = true;
    qsizetype pos = 0;
    while (m_open && pos < m_buffer.size()) {
        if (m_binRemaining > 0) {
            pos = takeBinary(pos);
            continue;
        }
        // m_scanned is how far the buffer was already searched for a line feed, so a long partial
        // line is not rescanned on every chunk; it is reset to 0 once used.
        const qsizetype lineFeed = m_buffer.indexOf('\n', std::max(pos, std::exchange(m_scanned, 0)));
        if (lineFeed < 0)
            break;
        // A line is dropped when it is too long or is the tail of an overflowed line.
        const bool skip = std::exchange(m_skipLine, false) || lineFeed - pos > kMaxLineLength;
        const QByteArrayView line(m_buffer.constData() + pos, lineFeed - pos);
        pos = lineFeed + 1;
        if (!skip)
            handleLine(line);
    }
    // Consumed bytes are removed once, after the loop, not per line.
    m_buffer.remove(0, pos);
    // handleClose leaves the buffer alone while this loop runs, so it is cleared here.
    if (!m_open)
        m_buffer.clear();
    // An unfinished line over the limit is dropped, and the rest of it, up to its line feed, is
    // skipped through m_skipLine.
    if (m_buffer.size() > kMaxLineLength) {
        m_buffer.clear();
        m_skipLine = true;
    }
    m_scanned = m_buffer.size();
    m_receiving = false;
}

qsizetype V2Link::takeBinary(qsizetype pos)
{
    // A block may span many chunks. Bytes of a block with no owner are counted and discarded.
    const qsizetype count = qsizetype(std::min<qint64>(m_binRemaining, m_buffer.size() - pos));
    if (m_binOwner)
        m_block.append(m_buffer.constData() + pos, count);
    m_binRemaining -= count;
    if (m_binRemaining == 0)
        finishBlock();
    return pos + count;
}

// The line is parsed into owned data before any listener runs: a listener may
// feed bytes that move the buffer `bytes` points into.
void V2Link::handleLine(QByteArrayView bytes)
{
    const V2Line line = parseV2Line(bytes);
    switch (line.kind) {
    case V2Line::Kind::Event:
        m_events.notify(line.name, line.fields);
        break;
    case V2Line::Kind::Bin:
        startBlock(line);
        break;
    case V2Line::Kind::Ok:
    case V2Line::Kind::Row:
    case V2Line::Kind::Err:
        handleAnswer(line);
        break;
    case V2Line::Kind::NotProtocol:
        break;
    }
}

void V2Link::startBlock(const V2Line &header)
{
    m_binRemaining = header.binLength;
    m_blockCrc = header.binCrc;
    m_block.clear();
    // A block for any other request is consumed by its length and dropped.
    m_binOwner = m_pending && m_pending->id == header.id ? m_pending : nullptr;
    if (m_binOwner)
        m_block.reserve(qsizetype(header.binLength));
    // A zero-length block finishes at once.
    if (m_binRemaining == 0)
        finishBlock();
}

void V2Link::finishBlock()
{
    const auto owner = std::exchange(m_binOwner, nullptr);
    const QByteArray block = std::exchange(m_block, QByteArray());
    // The request may have settled or timed out while the block arrived. A matching CRC stores the
    // block, but only the OK line settles the request.
    if (!owner || owner != m_pending)
        return;
    if (Crc32::of(block) == m_blockCrc)
        owner->answer.bin = block;
    else
        settle(std::make_exception_ptr(BinCrcError(owner->command)));
}

void V2Link::handleAnswer(const V2Line &line)
{
    // An answer with another id, such as a late one, is ignored.
    if (!m_pending || m_pending->id != line.id)
        return;
    switch (line.kind) {
    case V2Line::Kind::Row:
        m_pending->answer.rows.append(line.fields);
        break;
    case V2Line::Kind::Ok:
        m_pending->answer.fields = line.fields;
        settle(nullptr);
        break;
    default:
        settle(std::make_exception_ptr(DeviceError(m_pending->command, line.code, line.detail)));
        break;
    }
}

void V2Link::settle(std::exception_ptr error)
{
    // m_pending is cleared first, so a re-entrant settle does nothing.
    const auto pending = std::exchange(m_pending, nullptr);
    if (!pending)
        return;
    pending->timer.stop();
    if (error)
        pending->settled.fail(std::move(error));
    else
        pending->settled.complete();
}

void V2Link::handleClose(const CloseReason &reason)
{
    // Closing happens once; later calls do nothing.
    if (!m_open)
        return;
    m_open = false;
    m_closeReason = reason;
    m_binRemaining = 0;
    m_binOwner.reset();
    m_block.clear();
    if (!m_receiving)
        m_buffer.clear();
    // The pending request fails, a quiet wait wakes, and then the close listeners are told.
    settle(std::make_exception_ptr(DisconnectedError(reason)));
    if (m_quiet)
        m_quiet->complete();
    m_closed.notify(reason);
}
