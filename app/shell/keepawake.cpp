// SPDX-License-Identifier: MIT
#include "keepawake.h"

#include "localization.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

class ScreenSaverBackend : public KeepAwake::Backend
{
public:
    // Without a session bus the answer comes at once, as no lock.
    void acquire(const QString &reason, Done done) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            done(std::nullopt);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << reason;
        // The call runs asynchronously. The watcher is a child of m_calls, so calls still in
        // flight are deleted with the backend, and their callbacks never run.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_calls);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done] {
            watcher->deleteLater();
            const QDBusPendingReply<quint32> reply = *watcher;
            // An error reply, for example when no screen saver service exists, answers as no lock.
            done(reply.isError() ? std::nullopt : std::optional<quint32>(reply.value()));
        });
    }

    void release(quint32 cookie) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << cookie;
        // Release is sent without waiting for a reply.
        bus.call(call, QDBus::NoBlock);
    }

private:
    // Parent of the calls in flight: they end with the backend.
    QObject m_calls;
};

} // namespace

std::unique_ptr<KeepAwake::Backend> KeepAwake::screenSaver()
{
    return std::make_unique<ScreenSaverBackend>();
}

KeepAwake::KeepAwake(std::unique_ptr<Backend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
}

// A held lock is released here. An answer still on its way is dropped through m_alive, which dies
// with this object.
KeepAwake::~KeepAwake()
{
    if (m_cookie)
        m_backend->release(*m_cookie);
}

void KeepAwake::setKeepAwake(const QString &reason, bool on)
{
    // A set, so the same reason set twice counts once, and clearing an unset reason changes
    // nothing.
    if (on)
        m_reasons.insert(reason);
    else
        m_reasons.remove(reason);
    update();
}

void KeepAwake::update()
{
    // At most one request is in flight. Changes made while it is pending are handled when its
    // answer arrives.
    if (wanted() && !m_cookie && !m_pending) {
        // The desktop shows the reason; the reasons are device pages.
        QStringList titles;
        for (const QString &reason : std::as_const(m_reasons))
            titles.append(translate(QStringLiteral("nav.") + reason));
        // Sorted so the desktop sees one stable text whatever order the reasons were added in.
        titles.sort();
        m_pending = true;
        const std::weak_ptr<int> alive = m_alive;
        m_backend->acquire(titles.join(QStringLiteral(", ")), [this, alive](std::optional<quint32> cookie) {
            if (alive.expired())
                return;
            m_pending = false;
            m_cookie = cookie;
            // Only a release can be due now; a failed request is not repeated.
            if (!wanted())
                update();
        });
    } else if (!wanted() && m_cookie) {
        // Clears the cookie before releasing it, so the lock is never released twice.
        m_backend->release(*std::exchange(m_cookie, std::nullopt));
    }
}
