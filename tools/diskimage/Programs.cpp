#include "Programs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace Programs {

namespace {
QString firstExisting(const QString& name) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        const QString path = QLatin1String(folder) + name;
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return QStringLiteral("/usr/bin/") + name;
}
} // namespace

QString gocryptfs() {
    return firstExisting(QStringLiteral("gocryptfs"));
}

QString fusermount() {
    return firstExisting(QStringLiteral("fusermount3"));
}

Result run(const QString& program, const QStringList& arguments, const std::optional<QByteArray>& input,
           std::chrono::milliseconds timeLimit) {
    Result result;
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/quietkeep-diskimage-XXXXXX"));
    if (!errors.open()) {
        result.standardError = QStringLiteral("cannot create a temporary file: ") + errors.errorString();
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errors.fileName());
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(30000)) {
        result.standardError = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    result.started = true;
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    result.finished = process.waitForFinished(int(timeLimit.count()));
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    errors.seek(0);
    result.standardError = QString::fromUtf8(errors.readAll()).trimmed();
    return result;
}

} // namespace Programs
