// SPDX-License-Identifier: MIT
#include "portreader.h"

#include "eventchannel.h"
#include "oserrortext.h"
#include "stopsignal.h"

#include <QVariantMap>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

PortReader::PortReader(SerialDevice device, QString channel, std::shared_ptr<StopSignal> stop, Release release)
    : m_device(std::move(device))
    , m_channel(std::move(channel))
    , m_stop(std::move(stop))
    , m_release(std::move(release))
{
}

void PortReader::run()
{
    QVariant error; // stays null when the channel went away
    char buffer[kBufferSize];
    // The stop flag is checked before each wait. Without a wake descriptor (-1, which poll
    // ignores), a stop is seen after at most kWaitMs.
    while (!m_stop->isRaised()) {
        pollfd fds[2] = {{m_device.fd(), POLLIN, 0}, {m_stop->wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, kWaitMs);
        // EINTR only retries. Any other poll failure ends the reader with the system's text.
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = osErrorText(errno);
            break;
        }
        // Only the port's events count. A wake from the stop descriptor leaves them zero, and the
        // loop head then sees the flag.
        const short events = fds[0].revents;
        if (events == 0)
            continue; // time-out or woken for a stop
        // POLLNVAL means the descriptor is not open, so it is reported as EBADF.
        if (events & POLLNVAL) {
            error = osErrorText(EBADF);
            break;
        }
        const ssize_t n = ::read(m_device.fd(), buffer, sizeof buffer);
        if (n > 0) {
            // Data read after a stop is dropped, so nothing is posted once serial_close has begun.
            if (m_stop->isRaised())
                break;
            const QVariantMap message{{QStringLiteral("event"), QStringLiteral("data")},
                                      {QStringLiteral("data"), QByteArray(buffer, n)}};
            // A failed post means the channel went away; error stays null and the loop ends.
            if (!EventChannel::post(m_channel, message))
                break;
        } else if (n == 0) {
            // A zero-byte read means the device is gone.
            error = QString::fromUtf8(kDisconnected);
            break;
        } else if (errno == EAGAIN && (events & (POLLHUP | POLLERR))) {
            // Hung up with nothing left to read; polling again would spin.
            error = QString::fromUtf8(kDisconnected);
            break;
        } else if (errno != EINTR && errno != EAGAIN) {
            error = osErrorText(errno);
            break;
        }
    }

    // Stopped by serial_close, which owns the ending: nothing to report.
    if (m_stop->isRaised() || !m_release())
        return;
    EventChannel::post(m_channel, closedMessage(error));
}

QVariantMap PortReader::closedMessage(const QVariant &error)
{
    // The message shape is {"event":"closed","data":{"error":...}}.
    return {{QStringLiteral("event"), QStringLiteral("closed")},
            {QStringLiteral("data"), QVariantMap{{QStringLiteral("error"), error}}}};
}
