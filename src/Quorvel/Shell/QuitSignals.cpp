/*
 * The signal handler just writes one byte into a socket pair; a notifier at the other end wakes in
 * the event loop and emits quitRequested there, where ordinary Qt code may run.
 */
#include "Quorvel/Shell/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The handler writes to index 0 and the notifier reads index 1; -1 means no pair exists.
int g_signalSockets[2] = {-1, -1};

extern "C" void onQuitSignal(int signalNumber)
{
    // send() may change errno while the interrupted code still needs it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const auto written = ::send(g_signalSockets[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = savedErrno;
}

} // namespace

void QuitSignals::install()
{
    if (g_signalSockets[0] != -1)
        return;
    // Made before the handlers are set; on failure the signals keep their previous action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSockets) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
    // Writing to a child that closed its input must never end the application.
    ::signal(SIGPIPE, SIG_IGN);
}

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (g_signalSockets[1] == -1)
        return;
    m_notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drains the non-blocking socket, so signals waiting together cause one quitRequested.
        while (::read(g_signalSockets[1], buffer, sizeof buffer) > 0) {
        }
        emit quitRequested();
    });
}

} // namespace quorvel
