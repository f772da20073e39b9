/*
 * Moves termination signals out of the signal handler and into the Qt event loop. For a first
 * signal the handler only sets a flag and writes one byte to a socket pair; a notifier on the
 * other end then calls OnSignal, which runs the callback as ordinary code. The pair and the flag
 * are globals, so only one object may exist at a time.
 */
#include "app/program/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace tollaven {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The write end is read by the handler: an int written once before the handler is installed.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalsPending = 0;

void OnTerminationSignal(int number) {
    if (g_signalsPending != 0) {
        // The window did not close after the first: end as the default action would.
        std::signal(number, SIG_DFL);
        // The signal is blocked while its own handler runs, so the raised one takes effect when
        // this function returns.
        std::raise(number);
        return;
    }
    g_signalsPending = 1;
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

} // namespace

CTerminationSignals::CTerminationSignals(std::function<void()> close, QObject* parent)
    : QObject(parent), m_close(std::move(close)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

CTerminationSignals::~CTerminationSignals() {
    if (g_signalPipe[0] < 0)
        return;
    // The handlers go before the descriptors close, so none can write to a closed or reused
    // number.
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void CTerminationSignals::OnSignal() {
    char bytes[16];
    // The socket does not block: once it is empty, read fails and the loop ends.
    while (::read(g_signalPipe[0], bytes, sizeof(bytes)) > 0) {
    }
    g_signalsPending = 0;
    if (m_close)
        m_close();
}

} // namespace tollaven
