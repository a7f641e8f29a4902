// SPDX-License-Identifier: MIT
#include "serialdevice.h"

#include "hosterror.h"
#include "localization.h"
#include "oserrortext.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// termios takes only the fixed rates of the table.
bool speedFor(quint32 baudRate, speed_t *speed)
{
    static constexpr struct
    {
        quint32 rate;
        speed_t speed;
    } kRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto &entry : kRates) {
        if (entry.rate == baudRate) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Raw 8N1, no flow control, reads that never block in the driver.
int configure(int fd, quint32 baudRate)
{
    speed_t speed;
    if (!speedFor(baudRate, &speed))
        return EINVAL;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return errno;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return errno;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return errno;
    return 0;
}

// Waits up to `ms` for `events` on `fd`, resuming after signals.
// Answers the poll result: > 0 ready, 0 timed out, < 0 failed (errno set).
int waitFor(int fd, short events, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{fd, events, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int r = ::poll(&p, 1, int(std::max<qint64>(0, left.count())));
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

} // namespace

SerialDevice::SerialDevice(int fd)
    : m_fd(fd)
{
}

SerialDevice::~SerialDevice()
{
    reset();
}

SerialDevice::SerialDevice(SerialDevice &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SerialDevice &SerialDevice::operator=(SerialDevice &&other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void SerialDevice::reset()
{
    if (m_fd < 0)
        return;
    // Unsent output would make the last close wait for the driver to send it.
    ::tcflush(m_fd, TCOFLUSH);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

SerialDevice SerialDevice::open(const QString &path, quint32 baudRate)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw HostError(openErrorText(path, errno));
    SerialDevice device(fd);
    if (const int error = configure(fd, baudRate))
        throw HostError(openErrorText(path, error));
    // Keeps other programs out while the port is ours (root may still open it).
    ::ioctl(fd, TIOCEXCL);
    // Pseudo-terminals refuse modem lines; the port works without DTR there.
    const int dtr = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &dtr);
    return device;
}

SerialDevice SerialDevice::duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw HostError(osErrorText(errno));
    return SerialDevice(fd);
}

void SerialDevice::writeAll(const QByteArray &data)
{
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, next, size_t(left));
        if (n > 0) {
            next += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw HostError(osErrorText(errno));
        const int ready = waitFor(m_fd, POLLOUT, kStallMs);
        if (ready < 0)
            throw HostError(osErrorText(errno));
        if (ready == 0)
            throw HostError(QString::fromLatin1(kTimedOut));
        // POLLERR or POLLHUP: the next write reports the reason.
    }
    drain();
}

bool SerialDevice::isHungUp() const
{
    pollfd fd{m_fd, POLLOUT, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// tcdrain() can wait without limit on a stalled USB adapter, so watch the output
// queue instead and give up when it stops shrinking. Pseudo-terminals report an
// empty queue at once.
void SerialDevice::drain()
{
    int queued = 0;
    int lastQueued = -1;
    auto lastProgress = Clock::now();
    for (;;) {
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0) {
            if (errno == ENOTTY || errno == EINVAL)
                return; // the driver cannot tell
            throw HostError(osErrorText(errno));
        }
        if (queued <= 0)
            return;
        const auto now = Clock::now();
        if (lastQueued < 0 || queued < lastQueued) {
            lastQueued = queued;
            lastProgress = now;
        } else if (now - lastProgress > std::chrono::milliseconds(kStallMs)) {
            throw HostError(QString::fromLatin1(kTimedOut));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString SerialDevice::openErrorText(const QString &path, int error)
{
    QString text = path + QStringLiteral(": ") + osErrorText(error);
    if (error == EACCES)
        text += QStringLiteral("; ") + translate(QStringLiteral("serial.err.noAccess"));
    return text;
}
