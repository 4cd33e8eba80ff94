/*
 * Turns SIGTERM and SIGHUP into Qt signals. The handler writes the signal's number to one end of a
 * socket pair, and a notifier on the other end lets the event loop emit termination_requested
 * outside the handler. The descriptors are file-level state, as a handler is passed no object, so
 * one instance at a time may use them.
 */
#include "system/process_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of the socket pair: the handler writes, the event loop reads.
int ends[2] = {-1, -1};
constexpr int handled[] = {SIGTERM, SIGHUP};

// Only what is safe in a signal handler: one write, errno kept.
void on_signal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(ends[1], &number, 1);
    errno = saved;
}

void set_handler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

ProcessSignals::ProcessSignals(QObject *parent) : QObject(parent)
{
    // Ignored, a write past the file size limit fails with EFBIG instead of killing the process.
    set_handler(SIGXFSZ, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ProcessSignals::read_signals);
    // Installed last, once there is an open end to write to.
    for (const int signal : handled)
        set_handler(signal, &on_signal);
}

ProcessSignals::~ProcessSignals()
{
    // Default actions return before the ends close, so that the handler never writes to a closed
    // descriptor.
    for (const int signal : handled)
        set_handler(signal, SIG_DFL);
    set_handler(SIGXFSZ, SIG_DFL);
    for (int &end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void ProcessSignals::read_signals()
{
    char numbers[16];
    // The sockets do not block, so the read fails once drained and ends the loop.
    for (ssize_t got; (got = ::read(ends[0], numbers, sizeof numbers)) > 0;) {
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT termination_requested(numbers[i]);
    }
}

void ProcessSignals::end_by(int signal)
{
    set_handler(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Reached only if the raised signal did not end the process; SIGTERM, 15, gives status 143.
    std::_Exit(128 + signal);
}
