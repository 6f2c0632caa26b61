#include "services/ToolRunner.h"

#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>

namespace ToolRunner {

QCoro::Task<Outcome> run(Request request) {
    Outcome outcome;
    QProcess process;
    process.setProgram(request.executable);
    process.setArguments(request.arguments);
    process.setProcessChannelMode(request.captureStandardOutput ? QProcess::SeparateChannels
                                                                : QProcess::ForwardedOutputChannel);
    if (!request.standardInput)
        process.setInputChannelMode(QProcess::ForwardedInputChannel);

    // Started or failed to start, whichever comes first: waiting for the start alone would sit out the whole
    // bound when the launch fails.
    process.start(QIODevice::ReadWrite);
    if (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged, std::chrono::seconds(30));
    const bool started = process.state() != QProcess::Starting && process.error() != QProcess::FailedToStart;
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
