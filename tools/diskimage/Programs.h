#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The helper programs the tool drives, always by absolute path and argument list.
namespace Programs {

QString gocryptfs();
QString fusermount();

struct Result {
    bool started = false;
    bool finished = false; // false: ended by us at the time limit
    int exitCode = -1;     // meaningful when finished normally
    bool crashed = false;
    QString standardError; // trimmed
};

// Runs `program`, writes `input` (if any) to its standard input and closes it. Standard output is discarded and
// standard error goes to a private temporary file: gocryptfs leaves a daemon behind that keeps both open, and a
// file, unlike a pipe whose reader has gone, never kills it with SIGPIPE.
Result run(const QString& program, const QStringList& arguments, const std::optional<QByteArray>& input,
           std::chrono::milliseconds timeLimit);

} // namespace Programs
