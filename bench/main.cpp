#include "BenchCommand.h"

#include "ui/UserInterface.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {
std::map<QString, BenchCommand*>& registry() {
    static std::map<QString, BenchCommand*> commands;
    return commands;
}
} // namespace

BenchCommand::BenchCommand(const char* name_, const char* usage_, Run run_)
    : name(QString::fromUtf8(name_)), usage(QString::fromUtf8(usage_)), run(std::move(run_)) {
    registry()[name] = this;
}

const std::map<QString, BenchCommand*>& BenchCommand::all() {
    return registry();
}

double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QTextStream& Bench::out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Bench::err() {
    static QTextStream stream(stderr);
    return stream;
}

int Bench::runInX11Session(const char* command, const QStringList& sessionOptions, const QStringList& args) {
#ifdef QK_BENCH_X11_SESSION
    const QByteArray harness = QK_BENCH_X11_SESSION;
    if (::access(harness.constData(), X_OK) == 0) {
        std::vector<QByteArray> words{harness};
        for (const QString& option : sessionOptions)
            words.push_back(option.toLocal8Bit());
        words.push_back(QCoreApplication::applicationFilePath().toLocal8Bit());
        words.push_back(command);
        for (const QString& arg : args)
            words.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
    }
#endif
    err() << "quietkeep-bench " << command << " needs an X11 display with a window manager (run it inside "
          << "tests/harness/x11-session.sh " << sessionOptions.join(QLatin1Char(' ')) << ")" << Qt::endl;
    return 1;
}

int main(int argc, char** argv) {
    // Without a display the commands that need none still run.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserInterface::install();
    QStringList args = app.arguments().mid(1);
    const auto& commands = BenchCommand::all();
    if (args.isEmpty() || commands.find(args.first()) == commands.end()) {
        QTextStream err(stderr);
        err << "usage:\n";
        for (const auto& [name, command] : commands)
            err << "  quietkeep-bench " << command->usage << '\n';
        return 2;
    }
    BenchCommand* command = commands.at(args.takeFirst());
    return command->run(args);
}
