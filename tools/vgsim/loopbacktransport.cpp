// SPDX-License-Identifier: MIT
#include "loopbacktransport.h"

#include "linkerrors.h"
#include "virtualgauge.h"

#include <QMetaObject>

// Connects a program-side transport to a VirtualGauge in the same process. open installs send and
// drop callbacks on the gauge that post work to m_context through the event loop, and write hands
// bytes straight to the gauge. finish, reached from close or a drop, clears the callbacks and
// reports the close. The destructor clears the callbacks of a link still open without reporting.
LoopbackTransport::LoopbackTransport(std::shared_ptr<VirtualGauge> gauge, QString label)
    : m_gauge(std::move(gauge))
    , m_label(std::move(label))
{
}

LoopbackTransport::~LoopbackTransport()
{
    if (m_open) {
        m_gauge->setSend({});
        m_gauge->setOnDrop({});
    }
}

QCoro::Task<> LoopbackTransport::open()
{
    if (m_open)
        co_return;
    m_open = true;
    // The call is queued on m_context, so gauge output arrives after the current call returns.
    // Destroying the transport destroys m_context, and Qt then drops any posts still pending.
    m_gauge->setSend([this](const QByteArray &bytes) {
        QMetaObject::invokeMethod(&m_context, [this, bytes] { deliver(bytes); }, Qt::QueuedConnection);
    });
    m_gauge->setOnDrop([this] {
        QMetaObject::invokeMethod(&m_context, [this] { finish(unpluggedText().text()); }, Qt::QueuedConnection);
    });
    m_gauge->hostOpened();
}

QCoro::Task<> LoopbackTransport::close()
{
    finish(std::nullopt);
    co_return;
}

QCoro::Task<> LoopbackTransport::write(QByteArray bytes)
{
    if (!m_open)
        throw TransportError(portClosedText());
    m_gauge->receive(bytes);
    co_return;
}

void LoopbackTransport::deliver(const QByteArray &bytes)
{
    if (m_open)
        m_data.notify(bytes);
}

void LoopbackTransport::finish(const CloseReason &reason)
{
    // This guard makes m_closed fire only once, so a drop after close, or a second close, does
    // nothing.
    if (!m_open)
        return;
    m_open = false;
    m_gauge->setSend({});
    m_gauge->setOnDrop({});
    m_closed.notify(reason);
}
