#include "app/CommandLine.h"
#include "app/QuietkeepApp.h"
#include "base/ProcessHardening.h"
#include "platform/DesktopSession.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <optional>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// How a start ends that is not the running instance; nothing when it becomes the running instance.
struct Handover {
    std::optional<int> exitCode;
    std::optional<InstanceLock> lock;
};

// Becomes the running instance (taking the lock), or hands the request to the one that runs.
Handover claimOrHandOver(int argc, char** argv, const InstanceRequest& request) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString error;
        if (std::optional<InstanceLock> lock = InstanceLock::tryAcquire(&error))
            return {std::nullopt, std::move(lock)};
        if (!error.isEmpty()) {
            // Without the lock nothing keeps a second instance from writing the same state and keystore.
            QTextStream(stderr) << "quietkeep: " << error << "; Quietkeep does not start without its instance lock.\n";
            return {1, std::nullopt};
        }
        const QCoreApplication client(argc, argv);
        switch (InstanceClient::handOver(request, 10000, &error)) {
        case InstanceClient::Outcome::delivered:
            return {0, std::nullopt};
        case InstanceClient::Outcome::refused:
            QTextStream(stderr) << "quietkeep: the running Quietkeep refused the request\n";
            return {1, std::nullopt};
        case InstanceClient::Outcome::failed:
            QTextStream(stderr) << "quietkeep: Quietkeep is already running, and this start cannot reach it: " << error
                                << '\n';
            return {1, std::nullopt};
        case InstanceClient::Outcome::noInstance:
            break; // it has just ended: try to become the running instance
        }
    }
    return {1, std::nullopt};
}

} // namespace

int main(int argc, char** argv) {
    ProcessHardening::keepMemoryPrivate();
    QApplication::setApplicationName(QStringLiteral("Quietkeep"));
    QApplication::setApplicationVersion(QStringLiteral(QUIETKEEP_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Ombrelian"));
    QApplication::setDesktopFileName(QStringLiteral("com.ombrelian.quietkeep"));

    const CommandLine commandLine = CommandLine::parse(argumentsOf(argc, argv), QDir::currentPath());
    switch (commandLine.action) {
    case CommandLine::Action::help:
    case CommandLine::Action::version:
        QTextStream(stdout) << commandLine.text;
        return 0;
    case CommandLine::Action::usageError:
        QTextStream(stderr) << commandLine.text;
        return 2;
    case CommandLine::Action::run:
        break;
    }
    for (const QString& line : skippedPathLines(commandLine.request))
        QTextStream(stderr) << line << '\n';

    Handover handover = claimOrHandOver(argc, argv, commandLine.request);
    if (handover.exitCode)
        return *handover.exitCode;

    if (DesktopSession::choosePlatform() == DesktopSession::Display::none) {
        QTextStream(stderr) << "Quietkeep needs a graphical X11 session (Xorg or XWayland): no display answers "
                               "on DISPLAY.\n";
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window never ends the program
    TerminationSignals::quitApplicationOnTermination();

    QuietkeepApp app(std::move(handover.lock));
    app.start(commandLine.request);
    return application.exec();
}
