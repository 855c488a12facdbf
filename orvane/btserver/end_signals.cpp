#include "end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {

// The write end of the pipe that carries a signal's arrival to the event loop: a handler may
// only do what is async-signal-safe, and write is.
int g_signalled = -1;

void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already says that a signal came.
    [[maybe_unused]] const ssize_t written = ::write(g_signalled, &byte, 1);
    errno = saved;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal that the process was started with ignored stays ignored.
void SetEndSignalsTo(void (*handler)(int)) {
    for (const int signalNumber : kEndSignals) {
        struct sigaction before {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void QuitEventLoopOnEndSignals() {
    int ends[2];
    // Without the pipe the signals end the process as they always did.
    if (g_signalled != -1 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_signalled = ends[1];
    // A signal that comes before the loop runs is read, and quits it, once it does.
    auto* notifier =
        new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        // The way out may take a while (a pipe client that never finishes its request): a
        // second signal ends the process as it always did.
        SetEndSignalsTo(SIG_DFL);
        QCoreApplication::quit();
    });
    SetEndSignalsTo(OnEndSignal);
}
