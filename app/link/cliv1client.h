// SPDX-License-Identifier: MIT
#pragma once

#include "asyncqueue.h"
#include "clock.h"
#include "deviceclient.h"
#include "deviceidentity.h"
#include "linesplitter.h"
#include "listenerset.h"
#include "liveevent.h"
#include "transport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct CliV1Options
{
    qint64 timeLimit = 2000; // default answer time limit of a request, ms
    bool opened = false;     // the transport is open already; connect() must not open it
};

// Turns one received line into the awaited answer, or nothing when the line is not it.
template<typename T>
using ReplyMatcher = std::function<std::optional<T>(const QString &line)>;

// The command-line protocol (v1), spoken by first-generation firmware and by every
// bootloader. One command at a time through a queue; the answer is recognised by
// the shape of the line, and every other line is dropped. Readings ("nc",
// "c <raw>") are routed before any answer matching.
class CliV1Client : public std::enable_shared_from_this<CliV1Client>
{
public:
    CliV1Client(TransportPtr transport, Clock &clock, CliV1Options options = {});
    ~CliV1Client();
    CliV1Client(const CliV1Client &) = delete;
    CliV1Client &operator=(const CliV1Client &) = delete;

    // Opens the transport unless it is open already and identifies the gauge. On
    // failure the transport is closed without restoring anything.
    QCoro::Task<DeviceIdentity> connect();
    // With restore, listening is stopped and the echo switched back on first
    // (failures ignored). Does nothing when not connected.
    QCoro::Task<> disconnect(bool restore = true);

    // Sends the command and a line feed; answers the matcher's result for the first
    // line it accepts. Throws TimeoutError (labelled with the command) when none
    // comes within the time limit (default: the client's), counted from the write.
    template<typename T>
    QCoro::Task<T> request(const QString &command, ReplyMatcher<T> matcher, std::optional<qint64> timeLimit = {});
    // The same with the bytes sent unchanged.
    template<typename T>
    QCoro::Task<T> requestRaw(QByteArray bytes, ReplyMatcher<T> matcher, std::optional<qint64> timeLimit = {},
                              QString label = QStringLiteral("raw"));
    // Runs `job` in its turn, holding the queue until it ends: nothing else writes meanwhile.
    QCoro::Task<> exclusive(std::function<QCoro::Task<>()> job);
    // Writes the command and a line feed, awaiting only the write (inside exclusive()).
    QCoro::Task<> send(const QString &command);

    QCoro::Task<DeviceIdentity> identify();
    QCoro::Task<> listenStart();
    // Leaves listening off even when the gauge does not confirm.
    QCoro::Task<> listenStop();
    QCoro::Task<> setDateTime(QDateTime local);
    // The image unchanged in 1024-byte writes between fwud_prog and the end byte "x".
    // A cancelled transfer still ends the stream, then erases the update area again.
    QCoro::Task<> firmwareUpload(QByteArray image, FirmwareUploadOptions options);
    // No answer is awaited; the gauge restarts and the link normally drops.
    QCoro::Task<> reboot();

    Remover onListen(std::function<void(const LiveEvent &)> listener) { return m_readings.add(std::move(listener)); }
    // Once per connection: nothing after disconnect(), the error after a loss.
    Remover onDisconnect(std::function<void(const CloseReason &)> listener) { return m_disconnected.add(std::move(listener)); }

    const DeviceIdentity &identity() const { return m_identity; }
    bool listening() const { return m_listening; }
    bool isConnected() const { return m_connected; }
    const TransportPtr &transport() const { return m_transport; }

private:
    struct Waiter;
    using Accept = std::function<bool(const QString &line)>;

    // One queued request: write `bytes`, then wait for a line that `accept` takes.
    QCoro::Task<> exchange(QByteArray bytes, QString label, qint64 timeLimit, Accept accept);
    void settle(std::shared_ptr<Waiter> waiter, std::exception_ptr error);
    QCoro::Task<DeviceIdentity> askVersion();
    // Requests answered by exactly `answer`, or by a line matching `pattern` whole.
    // Plain functions: the matcher is built here, not inside a co_await expression,
    // where g++ 12 may destroy such temporaries twice.
    QCoro::Task<QString> expectLine(const QString &command, const QString &answer, std::optional<qint64> timeLimit = {});
    QCoro::Task<QString> expectMatch(const QString &command, const char *pattern, std::optional<qint64> timeLimit = {});
    QCoro::Task<> writeImage(QByteArray image, FirmwareUploadOptions options);

    void subscribe();
    void unsubscribe();
    void handleData(const QByteArray &bytes);
    void handleLine(const QString &line);
    void handleClose(const CloseReason &reason);

    TransportPtr m_transport;
    Clock &m_clock;
    CliV1Options m_options;
    LineSplitter m_splitter;
    AsyncQueue m_queue;
    std::shared_ptr<Waiter> m_waiter;
    bool m_connected = false;
    bool m_closing = false;
    bool m_echoDisabled = false;
    bool m_strayListenSeen = false;
    bool m_listening = false;
    DeviceIdentity m_identity;
    ListenerSet<const LiveEvent &> m_readings;
    ListenerSet<const CloseReason &> m_disconnected;
    Remover m_removeDataListener;
    Remover m_removeCloseListener;
    bool m_subscribed = false;
};

using CliV1ClientPtr = std::shared_ptr<CliV1Client>;

template<typename T>
QCoro::Task<T> CliV1Client::request(const QString &command, ReplyMatcher<T> matcher, std::optional<qint64> timeLimit)
{
    return requestRaw<T>(command.toUtf8() + '\n', std::move(matcher), timeLimit, command);
}

template<typename T>
QCoro::Task<T> CliV1Client::requestRaw(QByteArray bytes, ReplyMatcher<T> matcher, std::optional<qint64> timeLimit,
                                       QString label)
{
    auto result = std::make_shared<std::optional<T>>();
    Accept accept = [matcher = std::move(matcher), result](const QString &line) {
        *result = matcher(line);
        return result->has_value();
    };
    const qint64 limit = timeLimit.value_or(m_options.timeLimit);
    // exchange() keeps the client alive; nothing here touches it afterwards.
    co_await exchange(std::move(bytes), std::move(label), limit, std::move(accept));
    co_return std::move(**result);
}
