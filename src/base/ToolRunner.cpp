#include "base/ToolRunner.h"

#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>

#include <fcntl.h>
#include <unistd.h>

namespace ToolRunner {

namespace {

// Closes a descriptor handed to the runner, at the latest when the run ends.
class HandedDescriptor {
public:
    explicit HandedDescriptor(int fd) : m_fd(fd) {}
    ~HandedDescriptor() { close(); }
    HandedDescriptor(const HandedDescriptor&) = delete;
    HandedDescriptor& operator=(const HandedDescriptor&) = delete;
    int get() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
void placeDescriptor(int fd, int target) {
    if (fd < 0)
        return;
    if (fd == target)
        ::fcntl(fd, F_SETFD, 0);
    else
        ::dup2(fd, target);
}

} // namespace

QCoro::Task<Outcome> run(Request request) {
    HandedDescriptor input(request.standardInputDescriptor);
    HandedDescriptor output(request.standardOutputDescriptor);
    if (input.get() >= 0)
        request.standardInput.reset();
    if (output.get() >= 0)
        request.captureStandardOutput = false;

    Outcome outcome;
    QProcess process;
    process.setProgram(request.executable);
    process.setArguments(request.arguments);
    process.setProcessChannelMode(request.captureStandardOutput ? QProcess::SeparateChannels
                                                                : QProcess::ForwardedOutputChannel);
    if (!request.standardInput)
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (input.get() >= 0 || output.get() >= 0 || request.workingFolderDescriptor >= 0) {
        // Qt has set up the forwarded channels by now; these replace them.
        const int in = input.get();
        const int out = output.get();
        const int folder = request.workingFolderDescriptor;
        process.setChildProcessModifier([in, out, folder] {
            placeDescriptor(in, STDIN_FILENO);
            placeDescriptor(out, STDOUT_FILENO);
            if (folder >= 0 && ::fchdir(folder) != 0)
                ::_exit(127);
        });
    }

    // Started or failed to start, whichever comes first: waiting for the start alone would sit out the whole
    // bound when the launch fails.
    process.start(QIODevice::ReadWrite);
    if (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged, std::chrono::seconds(30));
    const bool started = process.state() != QProcess::Starting && process.error() != QProcess::FailedToStart;
    input.close(); // the child has its own copies now
    output.close();
    if (!started) {
        process.kill();
        outcome.startError = process.errorString();
        co_return outcome;
    }
    outcome.started = true;
    if (request.standardInput) {
        // A tool that has stopped reading is judged by its exit status alone.
        process.write(*request.standardInput);
        process.closeWriteChannel();
    }
    const bool finished = co_await qCoro(process).waitForFinished(request.timeLimit);
    if (!finished) {
        outcome.timedOut = true;
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    if (request.captureStandardOutput)
        outcome.standardOutput = process.readAllStandardOutput();
    outcome.standardError = process.readAllStandardError();
    co_return outcome;
}

QString firstExecutable(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return candidates.value(0);
}

} // namespace ToolRunner
