#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

int wakeUpPipe[2] = {-1, -1};

// Async-signal-safe: one write to a non-blocking pipe; a full pipe already holds a wake-up.
void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(wakeUpPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : terminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

namespace TerminationSignals {

void quitApplicationOnTermination() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || wakeUpPipe[0] >= 0)
        return;
    if (::pipe2(wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeUpPipe[0] = wakeUpPipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(wakeUpPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [notifier] {
        char bytes[16];
        while (::read(wakeUpPipe[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        setHandler(SIG_DFL); // a second signal is not held up by a quit that hangs
        QCoreApplication::quit();
    });
    setHandler(&onSignal);
}

} // namespace TerminationSignals
