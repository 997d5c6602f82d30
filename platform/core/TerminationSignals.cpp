/*
 * Turns termination signals into a Qt signal through a socket pair. The handler writes one byte
 * per signal to the write end, and a QSocketNotifier on the read end calls readPipe() from the
 * event loop. The destructor restores the default dispositions before closing both ends.
 */
#include "platform/core/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zandle::platform {

namespace {

constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler: the one piece of process-wide
// state a signal handler can reach. Set while a TerminationSignals exists.
volatile sig_atomic_t g_writeFd = -1;

extern "C" void onTerminationSignal(int number)
{
    // write() may change errno, and the code the signal interrupted must find its own value
    // afterwards.
    const int savedErrno = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    // Non-blocking, so a full buffer makes the handler's write fail instead of hanging, and
    // readPipe's loop ends once the socket is drained. If this call fails, nothing is installed
    // and isWatching() stays false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    m_readFd = fds[0];
    g_writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART has system calls that the signal interrupts restarted instead of failing.
    action.sa_flags = SA_RESTART;
    for (int number : kWatched)
        ::sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kWatched)
        ::sigaction(number, &action, nullptr);
    const int writeFd = g_writeFd;
    // The handler stops writing before the descriptor is closed, so a late signal cannot write to
    // a closed or reused descriptor.
    g_writeFd = -1;
    ::close(writeFd);
    ::close(m_readFd);
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    // Signal numbers are never 0, so 0 means that no byte was read.
    int first = 0;
    while (::read(m_readFd, &byte, 1) == 1) {
        if (!first)
            first = byte;
    }
    if (first && !m_reported) {
        m_reported = true;
        emit received(first);
    }
}

}  // namespace zandle::platform
