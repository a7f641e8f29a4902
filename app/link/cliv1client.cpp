// SPDX-License-Identifier: MIT
#include "cliv1client.h"

#include "apperror.h"
#include "cliv1lines.h"
#include "clock.h"
#include "completion.h"
#include "firmwareerror.h"
#include "fwudimage.h"
#include "linkerrors.h"
#include "versioncompare.h"

#include <QRegularExpression>

namespace {

// Time limits in milliseconds. They are used for each version ask, for optional queries and the
// echo restore, for fwud_erase, for fwud_prog's "ready", and for the "ok" after the end byte.
constexpr qint64 kVersionTimeLimit = 1500;
constexpr qint64 kShortTimeLimit = 1000;
constexpr qint64 kEraseTimeLimit = 90000;
constexpr qint64 kProgTimeLimit = 5000;
constexpr qint64 kEndTimeLimit = 30000;
// Image bytes per transport write during an upload.
constexpr qsizetype kImagePiece = 1024;

// Anchored at both ends of the line; \d and \s are ASCII only.
QRegularExpression wholeLine(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

ReplyMatcher<QString> exactLine(const QString &expected)
{
    // The line must equal the answer exactly, so an echoed command or trailing spaces never match.
    return [expected](const QString &line) { return line == expected ? std::optional(line) : std::nullopt; };
}

ReplyMatcher<QString> matching(const char *pattern)
{
    // The expression is built once, when the matcher is made, and then reused for every line
    // offered to it.
    return [re = wholeLine(pattern)](const QString &line) {
        return re.match(line).hasMatch() ? std::optional(line) : std::nullopt;
    };
}

// The answer, or an empty text when the request fails.
QCoro::Task<QString> orNothing(QCoro::Task<QString> answer)
{
    // Only an AppError becomes empty text; any other exception still propagates.
    try {
        co_return co_await answer;
    } catch (const AppError &) {
        co_return QString();
    }
}

QString twoDigits(int n)
{
    // Each field is padded with zeros to two digits: 7 becomes "07".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// The one pending request. Settling it resumes the request from the event loop,
// so the rest of a received chunk is handled before the next request is written:
// a line that came with the answer can never answer the next command.
struct CliV1Client::Waiter
{
    explicit Waiter(Clock &clock)
        : timer(clock)
    {
    }

    // Called with every line that is not a reading; true settles this request.
    Accept accept;
    ClockTimer timer;
    Completion<> settled;
};

CliV1Client::CliV1Client(TransportPtr transport, Clock &clock, CliV1Options options)
    : m_transport(std::move(transport))
    , m_clock(clock)
    , m_options(options)
{
}

CliV1Client::~CliV1Client()
{
    // Removes the transport listeners, so no data or close notice is routed here any more.
    unsubscribe();
}

QCoro::Task<DeviceIdentity> CliV1Client::connect()
{
    auto self = shared_from_this();
    // The listeners are attached before the open, so data or a close during the open is seen. A
    // failed open removes them again before rethrowing.
    subscribe();
    if (!m_options.opened) {
        std::exception_ptr openError;
        try {
            co_await m_transport->open();
        } catch (...) {
            openError = std::current_exception();
        }
        if (openError) {
            unsubscribe();
            std::rethrow_exception(openError);
        }
    }
    // Must be set before identify(), because exchange() throws DisconnectedError while it is
    // false.
    m_connected = true;
    std::exception_ptr failure;
    try {
        const DeviceIdentity identity = co_await identify();
        m_identity = identity;
        // A local: QCoro moves from a non-const lvalue given to co_return.
        co_return identity;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Without restore, no "echo on" is sent to a gauge that may not have answered at all.
        co_await disconnect(false);
    } catch (...) {
        // The identification's error is the one to report.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> CliV1Client::disconnect(bool restore)
{
    // After a loss, handleClose has already cleared m_connected, so a later disconnect does
    // nothing.
    if (!m_connected)
        co_return;
    auto self = shared_from_this();
    if (restore) {
        try {
            co_await listenStop();
        } catch (...) {
        }
        // "echo on" is sent only if identify() turned the echo off. A failure or timeout here is
        // swallowed by orNothing.
        if (m_echoDisabled)
            co_await orNothing(expectLine(QStringLiteral("echo on"), QStringLiteral("echo enabled"), kShortTimeLimit));
    }
    // Marks the close as asked for, so handleClose notifies no reason. The flag is set before the
    // transport's close notice can arrive.
    m_closing = true;
    std::exception_ptr closeError;
    try {
        co_await m_transport->close();
    } catch (...) {
        closeError = std::current_exception();
    }
    // Runs whether or not the transport reported the close. If it already did, this call returns
    // at once, because m_connected and m_subscribed are both false by then.
    handleClose(std::nullopt);
    if (closeError)
        std::rethrow_exception(closeError);
}

QCoro::Task<> CliV1Client::exclusive(std::function<QCoro::Task<>()> job)
{
    auto self = shared_from_this();
    // The turn lives until the job ends, so queued requests wait for it.
    const AsyncQueue::Turn turn = co_await m_queue.enter();
    if (!m_connected)
        throw DisconnectedError();
    co_await job();
}

QCoro::Task<> CliV1Client::send(const QString &command)
{
    // Writes directly, bypassing the queue and the waiter; only the exclusive() turn keeps it from
    // interleaving.
    return m_transport->write(command.toUtf8() + '\n');
}

QCoro::Task<> CliV1Client::exchange(QByteArray bytes, QString label, qint64 timeLimit, Accept accept)
{
    auto self = shared_from_this();
    const AsyncQueue::Turn turn = co_await m_queue.enter();
    if (!m_connected)
        throw DisconnectedError();

    // The timer callback holds only a weak pointer, so it does nothing once the waiter has been
    // settled and dropped.
    auto waiter = std::make_shared<Waiter>(m_clock);
    waiter->accept = std::move(accept);
    waiter->timer.start(timeLimit, [this, weak = std::weak_ptr<Waiter>(waiter), label] {
        if (const auto pending = weak.lock())
            settle(pending, std::make_exception_ptr(TimeoutError(label)));
    });
    // Installed before the write, so an answer that arrives while the write is still pending is
    // matched.
    m_waiter = waiter;

    std::exception_ptr writeError;
    try {
        co_await m_transport->write(bytes);
    } catch (...) {
        writeError = std::current_exception();
    }
    // A failed write settles at once, which also stops the timer.
    if (writeError)
        settle(waiter, writeError);
    // The queue turn is released only when this resumes, after settle(). The next request is
    // therefore written only after this one is answered, timed out or failed.
    co_await waiter->settled;
}

void CliV1Client::settle(std::shared_ptr<Waiter> waiter, std::exception_ptr error)
{
    // Stopping the timer first keeps a late timeout from settling the same waiter twice. m_waiter
    // is cleared only while it is still this waiter.
    waiter->timer.stop();
    if (m_waiter == waiter)
        m_waiter.reset();
    if (error)
        waiter->settled.fail(std::move(error));
    else
        waiter->settled.complete();
}

QCoro::Task<DeviceIdentity> CliV1Client::askVersion()
{
    const QString version = QStringLiteral("version");
    const ReplyMatcher<DeviceIdentity> matcher = parseV1Banner;
    // Two attempts, retried only on TimeoutError; any other error propagates. Two timeouts are
    // reported as an unknown device.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            co_return co_await request<DeviceIdentity>(version, matcher, kVersionTimeLimit);
        } catch (const TimeoutError &) {
            // Asked once more; a gauge may miss the first command after the port opens.
        }
    }
    throw UnknownDeviceError();
}

QCoro::Task<QString> CliV1Client::expectLine(const QString &command, const QString &answer, std::optional<qint64> timeLimit)
{
    return request<QString>(command, exactLine(answer), timeLimit);
}

QCoro::Task<QString> CliV1Client::expectMatch(const QString &command, const char *pattern, std::optional<qint64> timeLimit)
{
    return request<QString>(command, matching(pattern), timeLimit);
}

QCoro::Task<DeviceIdentity> CliV1Client::identify()
{
    auto self = shared_from_this();
    DeviceIdentity identity = co_await askVersion();
    identity.protocol = 1;
    if (identity.isBootloader()) {
        // Only bootloaders from version 2.4 are asked for the device and hardware version. A
        // failed query leaves the field empty instead of failing the connection.
        if (versionAtLeast(identity.bootVersion, QStringLiteral("2.4"))) {
            identity.device = co_await orNothing(expectMatch(QStringLiteral("get_device"), R"(VG-\d+)", kShortTimeLimit));
            identity.hwVersion = co_await orNothing(expectMatch(QStringLiteral("hw_version"), R"(\d+\.\d+)", kShortTimeLimit));
        }
        co_return identity;
    }
    // The echo goes off before get_device, whose matcher would take its own echo.
    co_await expectLine(QStringLiteral("echo off"), QStringLiteral("echo disabled"));
    m_echoDisabled = true;
    // Set by handleLine when a reading line arrived while not listening.
    if (m_strayListenSeen) {
        // An earlier connection left the gauge listening.
        co_await orNothing(expectLine(QStringLiteral("x"), QStringLiteral("listen off"), kShortTimeLimit));
        m_strayListenSeen = false;
    }
    // In application mode each of the three queries is required; a failure propagates, and
    // connect() then closes the link.
    identity.device = co_await expectMatch(QStringLiteral("get_device"), ".+");
    identity.serialId = co_await expectMatch(QStringLiteral("get_serial_id"), R"(\d{5})");
    identity.fwVersion = co_await expectMatch(QStringLiteral("fw_version"), R"(\d+(\.\d+)+)");
    co_return identity;
}

QCoro::Task<> CliV1Client::listenStart()
{
    if (m_listening)
        co_return;
    auto self = shared_from_this();
    // Listening begins with the "start" line itself: readings right behind it,
    // in the same chunk, already count.
    const ReplyMatcher<bool> started = [this](const QString &line) -> std::optional<bool> {
        if (line != QLatin1String("start"))
            return std::nullopt;
        m_listening = true;
        return true;
    };
    co_await request(QStringLiteral("listen on"), started);
}

QCoro::Task<> CliV1Client::listenStop()
{
    if (!m_listening)
        co_return;
    auto self = shared_from_this();
    // Cleared before the command, so readings stop being passed on even when the confirmation
    // times out and the request throws.
    m_listening = false;
    co_await expectLine(QStringLiteral("x"), QStringLiteral("listen off"));
}

QCoro::Task<> CliV1Client::setDateTime(QDateTime local)
{
    auto self = shared_from_this();
    const QDate date = local.date();
    const QTime time = local.time();
    // Day, month and two-digit year are sent first, then hour, minute and second in a second
    // command. Each needs "success"; a time of 9:05:00 is sent as "set_time 09:05:00".
    const QString setDate = QStringLiteral("set_date %1.%2.%3")
                                .arg(twoDigits(date.day()), twoDigits(date.month()), twoDigits(date.year() % 100));
    const QString setTime = QStringLiteral("set_time %1:%2:%3")
                                .arg(twoDigits(time.hour()), twoDigits(time.minute()), twoDigits(time.second()));
    co_await expectLine(setDate, QStringLiteral("success"));
    co_await expectLine(setTime, QStringLiteral("success"));
}

QCoro::Task<> CliV1Client::firmwareUpload(QByteArray image, FirmwareUploadOptions options)
{
    // An image that isFwudImage recognises is refused before anything is sent to the gauge.
    if (isFwudImage(image))
        throw FirmwareError(QStringLiteral("not_image"));
    auto self = shared_from_this();
    const qint64 total = image.size();
    const auto progress = [&options, total](const char *phase, qint64 sent) {
        if (options.onProgress)
            options.onProgress(QString::fromLatin1(phase), sent, total);
    };
    // Listening is stopped first, so reading lines do not arrive during the transfer.
    if (m_listening)
        co_await listenStop();

    const QString erase = QStringLiteral("fwud_erase");
    const QString success = QStringLiteral("success");
    progress("erase", 0);
    co_await expectLine(erase, success, kEraseTimeLimit);
    // A cancellation seen after the erase stops before fwud_prog, with no image bytes sent.
    if (options.cancel.isCancelled())
        throw CancelledError();
    progress("prepare", 0);
    co_await expectLine(QStringLiteral("fwud_prog"), QStringLiteral("ready"), kProgTimeLimit);
    std::function<QCoro::Task<>()> stream = [this, image, options] { return writeImage(image, options); };
    // The stream is written inside exclusive(), so no queued request can write into the image.
    co_await exclusive(std::move(stream));
    progress("finish", total);
    const ReplyMatcher<QString> ok = exactLine(QStringLiteral("ok"));
    // The end byte "x" is sent without a line feed, also after a cancelled stream, and "ok" is
    // awaited for up to kEndTimeLimit.
    co_await requestRaw<QString>(QByteArrayLiteral("x"), ok, kEndTimeLimit);
    if (options.cancel.isCancelled()) {
        // No partial image may stay in the update area.
        co_await orNothing(expectLine(erase, success, kEraseTimeLimit));
        throw CancelledError();
    }
}

QCoro::Task<> CliV1Client::writeImage(QByteArray image, FirmwareUploadOptions options)
{
    auto self = shared_from_this();
    // A cancellation stops the loop between pieces; firmwareUpload then still sends the end byte.
    for (qsizetype sent = 0; sent < image.size() && !options.cancel.isCancelled();) {
        const QByteArray piece = image.mid(sent, kImagePiece);
        co_await m_transport->write(piece);
        // A 2500-byte image goes out as 1024, 1024 and 452 bytes, and reports 1024, 2048 and 2500
        // as it does.
        sent += piece.size();
        if (options.onProgress)
            options.onProgress(QStringLiteral("upload"), sent, image.size());
        // A port write returns at once; the event loop must run for a
        // cancellation (Cancel, Ctrl-C) to be seen after this piece.
        co_await m_clock.sleep(0);
    }
}

QCoro::Task<> CliV1Client::reboot()
{
    auto self = shared_from_this();
    // Queued like any request, but only the write is awaited.
    std::function<QCoro::Task<>()> job = [this] { return send(QStringLiteral("reboot")); };
    co_await exclusive(std::move(job));
}

void CliV1Client::subscribe()
{
    // The listeners hold a weak pointer, so the transport does not keep the client alive.
    const std::weak_ptr<CliV1Client> weak = weak_from_this();
    m_removeDataListener = m_transport->onData([weak](const QByteArray &bytes) {
        if (const auto client = weak.lock())
            client->handleData(bytes);
    });
    m_removeCloseListener = m_transport->onClose([weak](const CloseReason &reason) {
        if (const auto client = weak.lock())
            client->handleClose(reason);
    });
    m_subscribed = true;
}

void CliV1Client::unsubscribe()
{
    if (m_removeDataListener)
        std::exchange(m_removeDataListener, nullptr)();
    if (m_removeCloseListener)
        std::exchange(m_removeCloseListener, nullptr)();
    m_subscribed = false;
}

void CliV1Client::handleData(const QByteArray &bytes)
{
    // The splitter keeps a partial line until the chunk that completes it arrives.
    const QStringList lines = m_splitter.push(bytes);
    for (const QString &line : lines) {
        // A line can settle a request whose continuation ends the connection; the rest of the
        // chunk is then dropped.
        if (!m_subscribed)
            return; // a listener ended the connection
        handleLine(line);
    }
}

void CliV1Client::handleLine(const QString &line)
{
    // Readings are checked before the waiter, so a reading line never answers a request.
    if (const std::optional<LiveEvent> reading = parseV1Reading(line)) {
        if (m_listening)
            m_readings.notify(*reading);
        else
            m_strayListenSeen = true;
        return;
    }
    // A line that the waiter does not accept, or one that comes with no request pending, is
    // dropped.
    if (m_waiter && m_waiter->accept(line))
        settle(m_waiter, nullptr);
}

void CliV1Client::handleClose(const CloseReason &reason)
{
    if (!m_connected && !m_subscribed)
        return;
    // Read before the reset below, which clears m_closing together with the other state.
    const bool asked = m_closing;
    m_connected = m_closing = m_listening = m_echoDisabled = false;
    // Reset so that a partial line from this connection cannot join the first line of the next
    // one.
    m_splitter.reset();
    unsubscribe();
    if (m_waiter)
        settle(m_waiter, std::make_exception_ptr(DisconnectedError(reason)));
    // Listeners get no reason for a close that was asked for, the transport's reason for a loss,
    // or the default disconnect message when the loss carried none.
    if (asked)
        m_disconnected.notify(std::nullopt);
    else
        m_disconnected.notify(reason ? reason : CloseReason(DisconnectedError().message()));
}
