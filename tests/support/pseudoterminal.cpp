// SPDX-License-Identifier: MIT
#include "pseudoterminal.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    char name[128];
    int slave = -1;
    if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
        qFatal("openpty: %s", strerror(errno));
    ::close(slave);
    // A child process must not inherit the device's end, or closing it here
    // would not hang the line up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_path = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PseudoTerminal::write(QByteArrayView bytes) const
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::write(m_master, bytes.data(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            qFatal("write to the pseudo-terminal: %s", strerror(errno));
        bytes = bytes.sliced(n);
    }
}

QByteArray PseudoTerminal::read(qsizetype size, int quietMs) const
{
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < size) {
        pollfd p{m_master, POLLIN, 0};
        // A hang-up alone (no slave open yet) is no data: reading then could block
        // for good once the slave opens.
        if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

QByteArray PseudoTerminal::readUntil(const QByteArray &tail) const
{
    QByteArray bytes;
    while (!bytes.endsWith(tail)) {
        const QByteArray more = read(1);
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
}

bool PseudoTerminal::hasInput() const
{
    pollfd p{m_master, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}
