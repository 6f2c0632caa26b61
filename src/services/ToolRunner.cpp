#include "services/ToolRunner.h"

#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroProcess>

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

    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite, std::chrono::seconds(30));
    if (!started) {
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
