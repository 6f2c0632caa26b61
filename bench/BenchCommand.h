#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>

// A sub-command of quietkeep-bench. Each bench source registers one with a static BenchCommand object.
struct BenchCommand {
    using Run = std::function<int(const QStringList& args)>;
    BenchCommand(const char* name, const char* usage, Run run);

    static const std::map<QString, BenchCommand*>& all();

    QString name;
    QString usage;
    Run run;
};

// Peak resident set size of this process in MiB (VmHWM).
double peakResidentMiB();

namespace Bench {
// Standard output and standard error as text streams, shared by every command.
QTextStream& out();
QTextStream& err();

// Runs `command` with `args` again inside the tests' private X session (tests/harness/x11-session.sh with
// `sessionOptions`); returns only when that cannot be done, after saying why, with 1.
int runInX11Session(const char* command, const QStringList& sessionOptions, const QStringList& args);
} // namespace Bench
