#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString programName() {
    return QStringLiteral("quietkeep");
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingFolder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quietkeep keeps apps, files and folders locked.\n"
        "Paths are handed to the running Quietkeep: .qkeep containers are opened, other paths are skipped.\n"
        "With --lock, other files and folders are sealed in place into .qkeep containers.\n"
        "Without paths, the running Quietkeep shows its window."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption lock(QStringLiteral("lock"),
                                  QStringLiteral("Seal the paths in place (containers are opened)."));
    parser.addOptions({help, version, lock});
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Files and folders."),
                                 QStringLiteral("[PATH...]"));

    CommandLine result;
    // The parser's usage line names the program by how it was started, or not at all before the application
    // object exists: the usage names the command.
    const auto usage = [&parser] {
        QString text = parser.helpText();
        const QString start = QStringLiteral("Usage: ");
        const qsizetype end = text.indexOf(QStringLiteral(" [options]"));
        if (text.startsWith(start) && end > 0)
            text.replace(start.size(), end - start.size(), programName());
        return text;
    };
    if (!parser.parse(QStringList{programName()} + arguments)) {
        result.action = Action::usageError;
        result.text = parser.errorText() + QStringLiteral("\n\n") + usage();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = Action::help;
        result.text = usage();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::version;
        result.text = programName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    result.request.lock = parser.isSet(lock);
    if (result.request.lock && parser.positionalArguments().isEmpty()) {
        result.action = Action::usageError;
        result.text = QStringLiteral("--lock needs the files or folders to seal.\n\n") + usage();
        return result;
    }
    const QDir base(workingFolder);
    for (const QString& path : parser.positionalArguments()) {
        if (path.isEmpty()) {
            result.action = Action::usageError;
            result.text = QStringLiteral("An empty path was given.\n\n") + usage();
            return result;
        }
        result.request.paths.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return result;
}

bool isSealedContainerPath(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("qkeep"), Qt::CaseInsensitive) == 0;
}

QStringList skippedPathLines(const InstanceRequest& request) {
    QStringList lines;
    if (request.lock)
        return lines;
    for (const QString& path : request.paths)
        if (!isSealedContainerPath(path))
            lines.append(
                QStringLiteral("quietkeep: skipped %1: not a .qkeep container (use --lock to seal it)").arg(path));
    return lines;
}
