// SPDX-License-Identifier: MIT
#include "scriptedtransport.h"

#include "linkerrors.h"

#include <QCoreApplication>
#include <QTimer>

ScriptedTransport::ScriptedTransport(TransportKind kind, QString label)
    : m_kind(kind)
    , m_label(std::move(label))
{
}

QCoro::Task<> ScriptedTransport::open()
{
    // A failing open leaves the transport closed and does not count; each successful open counts,
    // reopens included.
    if (openError)
        throw TransportError(*openError);
    m_open = true;
    ++m_openCount;
    co_return;
}

QCoro::Task<> ScriptedTransport::close()
{
    finish(std::nullopt);
    co_return;
}

QCoro::Task<> ScriptedTransport::write(QByteArray bytes)
{
    if (!m_open)
        throw TransportError(portClosedText());
    if (writeError)
        throw TransportError(*writeError);
    // The write is recorded before onWrite runs, so a script sees it in writes(); failing writes
    // are not recorded.
    m_writes.append(bytes);
    if (onWrite)
        onWrite(bytes);
    co_return;
}

void ScriptedTransport::feed(const QByteArray &bytes)
{
    // Bytes fed while closed are dropped.
    if (m_open)
        m_data.notify(bytes);
}

void ScriptedTransport::reply(const QByteArray &bytes)
{
    // The weak pointer drops the queued bytes if the transport is destroyed before the event loop
    // runs.
    std::weak_ptr<Transport> self = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [self, bytes] {
        if (auto transport = std::static_pointer_cast<ScriptedTransport>(self.lock()))
            transport->feed(bytes);
    });
}

void ScriptedTransport::drop(const QString &error)
{
    finish(error);
}

QByteArray ScriptedTransport::written() const
{
    QByteArray all;
    for (const QByteArray &chunk : m_writes)
        all += chunk;
    return all;
}

void ScriptedTransport::finish(const CloseReason &reason)
{
    // Only the first close or drop notifies, close with no reason and drop with its error text.
    if (!m_open)
        return;
    m_open = false;
    m_closed.notify(reason);
}
