// quietkeep-bench seal PATH / unseal PATH: seals an item in place or restores a container through
// FileLockerService, and beside it copies the same bytes with cp and flushes the copy, for the ratio.
// The keys live in a keystore of the benchmark's own (below the cache folder), never in the user's.
#include "BenchCommand.h"
#include "support/AwaitTask.h"

#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "secrets/OmbrelKeychain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace {

using Bench::err;
using Bench::out;

void useOwnKeystore() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString home = QDir(cache).filePath(QStringLiteral("quietkeep-bench"));
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
}

// The bytes of a file, or of every file below a folder.
qint64 sizeOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return info.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Seconds to copy `path` to `copy` with cp (no reflink: a real copy) and flush the copy to the disk; negative
// when the copy fails. The caller removes the copy only after its own measurement, since removing a large file
// keeps the disk busy for a while.
double copySeconds(const QString& path, const QString& copy) {
    const bool folder = QFileInfo(path).isDir();
    QElapsedTimer timer;
    timer.start();
    bool ok =
        runTool(QStringLiteral("/usr/bin/cp"), {QStringLiteral("-R"), QStringLiteral("--reflink=never"), path, copy});
    ok = ok &&
         runTool(QStringLiteral("/usr/bin/sync"), folder ? QStringList{QStringLiteral("-f"), copy} : QStringList{copy});
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

// Runs `task` to its end on the event loop; its failure comes back as text.
template <typename T> std::optional<QString> run(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task), Bench::taskTimeLimit);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Copies `source` with cp and flushes the copy, then runs `operation` (its failure text, if any), timing both;
// prints the figures with the plaintext size that `bytes` gives afterwards. The copy goes once both are timed.
int compareWithCopy(const char* name, const QString& source, const std::function<std::optional<QString>()>& operation,
                    const std::function<qint64()>& bytes) {
    const QString copyPath = source + QStringLiteral(".bench-copy-") + uuidText(QUuid::createUuid());
    const double copy = copySeconds(source, copyPath);
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> failure = copy < 0 ? std::nullopt : operation();
    const double seconds = timer.nsecsElapsed() / 1e9;
    runTool(QStringLiteral("/usr/bin/rm"), {QStringLiteral("-rf"), copyPath});
    if (copy < 0 || failure) {
        err() << (copy < 0 ? QStringLiteral("the copy with cp failed") : name + QStringLiteral(" failed: ") + *failure)
              << Qt::endl;
        return 1;
    }
    const qint64 size = bytes();
    out() << name << ": " << QString::number(size / 1048576.0 / seconds, 'f', 1)
          << " MiB/s (cp and flush: " << QString::number(size / 1048576.0 / copy, 'f', 1) << " MiB/s)\n";
    out() << name << " bytes=" << size << " seconds=" << QString::number(seconds, 'f', 3)
          << " copy_seconds=" << QString::number(copy, 'f', 3) << " ratio=" << QString::number(seconds / copy, 'f', 3)
          << " peak_rss_mib=" << QString::number(peakResidentMiB(), 'f', 1) << Qt::endl;
    return 0;
}

int seal(const QStringList& args) {
    if (args.size() != 1) {
        err() << "usage: quietkeep-bench seal PATH\n";
        return 2;
    }
    useOwnKeystore();
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        err() << "nothing at " << path << Qt::endl;
        return 1;
    }
    const qint64 bytes = sizeOf(path);
    return compareWithCopy(
        "seal", path, [&] { return run(FileLockerService::lockInPlace(QUrl::fromLocalFile(path))); },
        [bytes] { return bytes; });
}

int unseal(const QStringList& args) {
    if (args.size() != 1) {
        err() << "usage: quietkeep-bench unseal PATH.qkeep\n";
        return 2;
    }
    useOwnKeystore();
    const QString container = QFileInfo(args.first()).absoluteFilePath();
    const auto header = FileLockerService::readHeaderInfo(QUrl::fromLocalFile(container));
    if (!header || !container.endsWith(QStringLiteral(".qkeep"), Qt::CaseInsensitive)) {
        err() << "not a container sealed by this version: " << container << Qt::endl;
        return 1;
    }
    ProtectedFileItem item;
    item.id = header->uuid;
    item.lockedPath = container;
    item.originalPath = container.chopped(6);
    item.originalName = QFileInfo(item.originalPath).fileName();
    item.isDirectory = header->isDirectory;
    const int status = compareWithCopy(
        "unseal", container, [&] { return run(FileLockerService::unlockInPlace(item)); },
        [&] { return sizeOf(item.originalPath); });
    if (status == 0)
        OmbrelKeychain::deleteSecret(QStringLiteral("file.") + uuidText(item.id)); // no record keeps it
    return status;
}

const BenchCommand sealCommand("seal", "seal PATH", seal);
const BenchCommand unsealCommand("unseal", "unseal PATH.qkeep", unseal);

} // namespace
