// SPDX-License-Identifier: MIT
#include "terminationsignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of the socket pair made by the constructor. The handler writes one byte to end 1, and
// the notifier on end 0 turns it into received() on the object's thread. Both are -1 while no pair
// exists.
int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_exitAtOnce = 0;
volatile std::sig_atomic_t g_exitStatus = -1; // -1: 128 plus the signal number
const char *volatile g_message = nullptr;
volatile std::sig_atomic_t g_messageSize = 0;

// Only async-signal-safe calls here.
void onSignal(int signal)
{
    // A later signal after the first one was forwarded, or any signal while setExitAtOnce(true)
    // holds, bypasses the event loop. The optional message is written, then the process ends at
    // once; with status -1, a SIGINT (2) exits with 130.
    if (g_received || g_exitAtOnce) {
        if (g_message) {
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, g_message, size_t(g_messageSize));
        }
        ::_exit(g_exitStatus >= 0 ? int(g_exitStatus) : 128 + signal);
    }
    // The first signal only sets the flag and wakes the notifier, so the GUI thread can quit in
    // order.
    g_received = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Reading the byte empties the socket, so the notifier does not fire again for the same
        // signal.
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        emit received();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default actions come back before the descriptors close, so a late signal never writes to a
    // closed socket.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    g_received = 0;
    g_exitAtOnce = 0;
    g_exitStatus = -1;
    g_message = nullptr;
    if (g_signalPipe[0] >= 0) {
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

void TerminationSignals::setHardExit(const QByteArray &message, int status)
{
    m_message = message;
    // The pointer is cleared before the size changes; a handler running in between sees null and
    // writes nothing, rather than the old text with the new size.
    g_message = nullptr;
    g_messageSize = std::sig_atomic_t(m_message.size());
    // m_message owns the bytes, so the pointer stays valid until the next call or destruction.
    g_message = m_message.constData();
    g_exitStatus = status;
}

void TerminationSignals::setExitAtOnce(bool atOnce)
{
    g_exitAtOnce = atOnce;
}
