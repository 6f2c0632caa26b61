#include "support/VaultTestSupport.h"

#include "MountTable.h"

#include "records/Text.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace VaultTest {

namespace {
const QString fusermount = QStringLiteral("/usr/bin/fusermount3");
const QString gocryptfs = QStringLiteral("/usr/bin/gocryptfs");
} // namespace

QString fuseUnavailableReason() {
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("gocryptfs volumes cannot be mounted here: /dev/fuse cannot be opened (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    for (const QString& tool : {gocryptfs, fusermount}) {
        if (!QFileInfo(tool).isExecutable())
            return tool + QStringLiteral(" is missing (scripts/install-deps.sh installs it)");
    }
    return QString();
}

QString toolPath() {
    return QDir(qEnvironmentVariable("QK_BINARY_DIR")).filePath(QStringLiteral("quietkeep-diskimage"));
}

namespace {
ToolRun runCaptured(const QString& program, const QStringList& arguments, const std::optional<QByteArray>& input,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(30000))
        return run;
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}
} // namespace

ToolRun runTool(const QStringList& arguments, const std::optional<QByteArray>& input) {
    return runCaptured(toolPath(), arguments, input);
}

ToolRun runToolAs(uid_t user, const QString& runtime, const QStringList& arguments,
                  const std::optional<QByteArray>& input) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString id = QString::number(user);
    return runCaptured(QStringLiteral("/usr/bin/setpriv"),
                       QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                   QStringLiteral("--clear-groups"), QStringLiteral("--"), toolPath()} +
                           arguments,
                       input, environment);
}

int runProgram(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void unmountVolumesBelow(const QString& root) {
    // From the mount table itself: the tool lists only its own volumes, not those a test mounted by hand.
    const QString prefix = QFileInfo(root).canonicalFilePath() + u'/';
    for (const MountTable::Mount& mount : MountTable::gocryptfsMounts()) {
        if (mount.mountPoint.startsWith(prefix))
            runProgram(fusermount,
                       {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), mount.mountPoint});
    }
}

QString secretAccount(const EncryptedVault& vault) {
    return QStringLiteral("vault.") + uuidText(vault.id);
}

TreeContent readTree(const QString& root) {
    TreeContent content;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        content.names.append(entries.fileName());
        if (entries.fileInfo().isFile()) {
            QFile file(entries.filePath());
            if (file.open(QIODevice::ReadOnly))
                content.bytes += file.readAll();
        }
    }
    return content;
}

} // namespace VaultTest
