// SPDX-License-Identifier: MIT
#include "hostserialtransport.h"

#include "eventchannel.h"
#include "gaugerecognition.h"
#include "hostcommands.h"
#include "hosterror.h"
#include "linkerrors.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// A data message's bytes: raw bytes, a list of numbers, or Base64 text.
QByteArray messageBytes(const QVariant &data)
{
    if (data.typeId() == QMetaType::QByteArray)
        return data.toByteArray();
    if (data.typeId() == QMetaType::QString)
        return QByteArray::fromBase64(data.toString().toLatin1());
    QByteArray bytes;
    const QVariantList numbers = data.toList();
    bytes.reserve(numbers.size());
    for (const QVariant &number : numbers)
        bytes.append(char(number.toInt()));
    return bytes;
}

// A loss carries the host's text in data.error; an empty or missing one is no error.
CloseReason closeReason(const QVariant &data)
{
    const QString error = data.toMap().value(QStringLiteral("error")).toString();
    return error.isEmpty() ? CloseReason() : CloseReason(hostTransportError(error).message());
}

} // namespace

HostSerialTransport::HostSerialTransport(HostCommands &commands, PortRecord record)
    : m_commands(commands)
    , m_record(std::move(record))
{
}

HostSerialTransport::~HostSerialTransport() = default;

QCoro::Task<> HostSerialTransport::open()
{
    if (m_id)
        co_return;
    auto self = shared_from_this();
    // Messages arrive from the event loop, so m_id is set before the first one.
    std::weak_ptr<Transport> weak = self;
    const quint64 openCount = ++m_openCount;
    m_closeReason.reset();
    auto channel = std::make_unique<EventChannel>([weak, openCount](const QVariant &message) {
        if (const auto transport = weak.lock())
            static_cast<HostSerialTransport *>(transport.get())->handleMessage(openCount, message);
    });
    const QVariantMap args{
        {QStringLiteral("path"), m_record.path},
        {QStringLiteral("baudRate"), kGaugeBaudRate},
        {QStringLiteral("onEvent"), channel->id()},
    };
    const QVariant id = co_await m_commands.invoke(QStringLiteral("serial_open"), args);
    m_channel = std::move(channel);
    m_id = id.toUInt();
}

QCoro::Task<> HostSerialTransport::close()
{
    if (!m_id)
        co_return;
    auto self = shared_from_this();
    const QVariantMap args{{QStringLiteral("id"), *m_id}};
    co_await m_commands.invoke(QStringLiteral("serial_close"), args);
    finish(std::nullopt);
}

QCoro::Task<> HostSerialTransport::write(QByteArray bytes)
{
    if (!m_id)
        throw TransportError(portClosedText());
    auto self = shared_from_this();
    const QVariantMap args{{QStringLiteral("id"), *m_id}, {QStringLiteral("data"), bytes}};
    const AsyncQueue::Turn turn = co_await m_writes.enter();
    const quint64 openCount = m_openCount;
    try {
        co_await m_commands.invoke(QStringLiteral("serial_write"), args);
    } catch (const HostError &e) {
        // A write that failed because the port was lost is that loss, whether the
        // reader or this write noticed first: both have posted "closed" by now.
        if (m_channel)
            m_channel->deliverPosted();
        if (openCount == m_openCount && !m_id)
            throw DisconnectedError(m_closeReason);
        throw hostTransportError(e.message());
    }
}

void HostSerialTransport::handleMessage(quint64 openCount, const QVariant &message)
{
    if (!m_id || openCount != m_openCount)
        return;
    const QVariantMap map = message.toMap();
    if (map.value(QStringLiteral("event")).toString() == QLatin1String("data"))
        m_data.notify(messageBytes(map.value(QStringLiteral("data"))));
    else
        finish(closeReason(map.value(QStringLiteral("data"))));
}

void HostSerialTransport::finish(const CloseReason &reason)
{
    if (!m_id)
        return;
    m_id.reset();
    m_closeReason = reason;
    // Possibly called from inside the channel's own handler: delete it from the event loop.
    if (m_channel)
        m_channel.release()->deleteLater();
    m_closed.notify(reason);
}
