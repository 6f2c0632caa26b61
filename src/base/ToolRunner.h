#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Runs external tools: always by absolute path with an argument list (never through a shell), both pipes read
// as they fill so a tool that writes more than a pipe holds never blocks, and every run bounded in time.
// Await it from a thread with a running event loop (the GUI thread).
namespace ToolRunner {

struct Request {
    QString executable; // absolute path
    QStringList arguments;
    std::optional<QByteArray> standardInput; // written, then closed; without it the tool keeps our stdin
    bool captureStandardOutput = true;       // otherwise the tool writes to our stdout
    // Optional descriptors the tool gets as its standard input or output instead (a file or a pipe end). The
    // runner takes them over and closes its copies once the tool has started or failed to start, so the reader of
    // a pipe sees its end when the tool exits. standardInputDescriptor wins over standardInput;
    // standardOutputDescriptor over captureStandardOutput.
    int standardInputDescriptor = -1;
    int standardOutputDescriptor = -1;
    // A folder descriptor that becomes the tool's working folder (the caller keeps it open until the run ends), so
    // that relative paths are resolved inside that folder whatever happens to its path meanwhile.
    int workingFolderDescriptor = -1;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(10)};
};

struct Outcome {
    bool started = false;
    QString startError;    // the launcher's error when the tool could not be started
    bool timedOut = false; // ended by us at the time limit
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

QCoro::Task<Outcome> run(Request request);

// The first of `candidates` that exists and is executable, or the first candidate when none is.
QString firstExecutable(const QStringList& candidates);

} // namespace ToolRunner
