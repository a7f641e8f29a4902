// SPDX-License-Identifier: MIT
#include "ptyserver.h"

#include "localization.h"
#include "virtualgauge.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// Output nobody reads (no program on the port) is dropped beyond this, as a
// USB device's would be.
constexpr qsizetype kMaxPending = 4 * 1024 * 1024;

} // namespace

// Exposes a VirtualGauge on the master end of a pseudo-terminal pair. Bytes read from the master
// go straight to the gauge. Gauge output is queued in m_pending and written as the master accepts
// it, with the write notifier on only while bytes wait. A drop from the gauge closes the pair and
// opens a new one, and an optional symbolic link follows the current slave path except while the
// gauge restarts. The gauge is held by reference and given three callbacks that the destructor
// clears, so the gauge must outlive the server.
PtyServer::PtyServer(VirtualGauge &gauge, QObject *parent)
    : QObject(parent)
    , m_gauge(gauge)
    , m_link(gauge.options().link)
{
    // Only a link of ours is ever replaced, never a file someone keeps there.
    const QFileInfo taken(m_link);
    if (!m_link.isEmpty() && taken.exists() && !taken.isSymLink())
        throw std::runtime_error(translate(QStringLiteral("vgsim.err.linkTaken"), {{QStringLiteral("path"), m_link}}).toStdString());
    openPair();
    placeLink();
    // This check runs after placing the link. A gauge in Restarting mode gets no link, and so does
    // a link that cannot be created; in both cases construction fails, with the pair closed first.
    if (!m_link.isEmpty() && !QFileInfo(m_link).isSymLink()) {
        closePair();
        throw std::runtime_error(translate(QStringLiteral("vgsim.err.link"), {{QStringLiteral("path"), m_link}}).toStdString());
    }
    m_gauge.setSend([this](const QByteArray &bytes) { send(bytes); });
    m_gauge.setOnDrop([this] { pullCable(); });
    m_gauge.setOnBoot([this] { placeLink(); });
}

PtyServer::~PtyServer()
{
    m_gauge.setSend({});
    m_gauge.setOnDrop({});
    m_gauge.setOnBoot({});
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    closePair();
}

void PtyServer::openPair()
{
    char name[128];
    termios raw{};
    ::cfmakeraw(&raw);
    // Raw termios means no echo, no line editing and no CR/LF translation, so bytes pass through
    // unchanged.
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The master is non-blocking, so readMaster and flush can loop until EAGAIN without stalling
    // the event loop.
    m_path = QString::fromLocal8Bit(name);
    m_readable = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &PtyServer::readMaster);
    m_writable = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier starts off, because a writable master would otherwise fire it all the
    // time; flush enables it only while bytes are pending.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &PtyServer::flush);
}

void PtyServer::closePair()
{
    // Disabled now, deleted later: this may run inside one of their own signals.
    for (QSocketNotifier *notifier : {std::exchange(m_readable, nullptr), std::exchange(m_writable, nullptr)}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    // Unsent output goes with the old pair, so a new client never receives bytes meant for the
    // previous one.
    m_pending.clear();
    if (m_master >= 0)
        ::close(std::exchange(m_master, -1));
    if (m_slave >= 0)
        ::close(std::exchange(m_slave, -1));
}

void PtyServer::readMaster()
{
    char buffer[4096];
    for (;;) {
        // The loop drains until read returns 0 or fails with anything but EINTR.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            m_gauge.receive(QByteArrayView(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}

void PtyServer::send(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    m_pending += bytes;
    // Past 4 MiB the whole queue is discarded, the new bytes included, not just the excess.
    if (m_pending.size() > kMaxPending)
        m_pending.clear();
    flush();
}

void PtyServer::flush()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the line is full: go on when it is writable again
    }
    // Writability is watched only while bytes remain, and flush runs again when the master can
    // take them.
    m_writable->setEnabled(!m_pending.isEmpty());
}

void PtyServer::pullCable()
{
    closePair();
    openPair();
    placeLink();
    // The signal is emitted after the link is placed, so listeners see the new path and the link
    // agree.
    emit pathChanged(m_path);
}

void PtyServer::placeLink()
{
    if (m_link.isEmpty())
        return;
    QFile::remove(m_link);
    // While the gauge restarts, the old link is removed and none is placed. The boot callback
    // calls this again to put the link back.
    if (m_gauge.mode() != VirtualGauge::Mode::Restarting)
        QFile::link(m_path, m_link);
}
