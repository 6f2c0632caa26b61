// quietkeep-bench seal PATH [ROUNDS] / unseal PATH.qkeep [ROUNDS]: seals an item in place or restores a container
// through FileLockerService, and beside it copies the same bytes with cp and flushes the copy, for the ratio; with
// ROUNDS, that many rounds (the item put back between them) and their medians.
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
#include <QThread>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <algorithm>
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

// Reads a file once, so that what comes next finds it in the page cache however the step before wrote it.
void readThrough(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return;
    while (!file.read(1 << 20).isEmpty()) {
    }
}

// Flushes the file system that holds `path` and gives the disk a moment, so that one measurement does not pay for
// the writes, removals and discards of the one before; the file itself is then read into the page cache.
void settle(const QString& path) {
    runTool(QStringLiteral("/usr/bin/sync"), {QStringLiteral("-f"), path});
    QThread::sleep(2);
    readThrough(path);
}

// Seconds to copy `path` to `copy` with cp (no reflink: a real copy) and flush the copy to the disk; negative
// when the copy fails.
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

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// One round: `source` copied with cp and flushed, then `operation` (its failure text, if any), each timed on a
// settled disk; afterwards `undo` puts things back for the next round (not timed).
struct Round {
    double copy = -1;
    double seconds = -1;
};
std::optional<Round> measureRound(const QString& source, const std::function<std::optional<QString>()>& operation,
                                  const std::function<std::optional<QString>()>& undo, const char* name) {
    Round round;
    const QString copyPath = source + QStringLiteral(".bench-copy-") + uuidText(QUuid::createUuid());
    settle(source);
    round.copy = copySeconds(source, copyPath);
    runTool(QStringLiteral("/usr/bin/rm"), {QStringLiteral("-rf"), copyPath});
    if (round.copy < 0) {
        err() << "the copy with cp failed" << Qt::endl;
        return std::nullopt;
    }
    settle(source);
    QElapsedTimer timer;
    timer.start();
    if (const std::optional<QString> failure = operation()) {
        err() << name << " failed: " << *failure << Qt::endl;
        return std::nullopt;
    }
    round.seconds = timer.nsecsElapsed() / 1e9;
    if (const std::optional<QString> failure = undo()) {
        err() << name << ": putting it back failed: " << *failure << Qt::endl;
        return std::nullopt;
    }
    return round;
}

// Runs `rounds` rounds and prints each one and their medians with the plaintext size `bytes`.
int compareWithCopy(const char* name, const QString& source, int rounds,
                    const std::function<std::optional<QString>()>& operation,
                    const std::function<std::optional<QString>()>& undo, qint64 bytes) {
    QList<double> copies;
    QList<double> operations;
    for (int i = 0; i < rounds; ++i) {
        const std::optional<Round> round = measureRound(source, operation, undo, name);
        if (!round)
            return 1;
        copies << round->copy;
        operations << round->seconds;
        out() << name << " round " << i + 1 << ": " << QString::number(round->seconds, 'f', 3)
              << " s (cp and flush: " << QString::number(round->copy, 'f', 3) << " s), ratio "
              << QString::number(round->seconds / round->copy, 'f', 3) << Qt::endl;
    }
    const double seconds = median(operations);
    const double copy = median(copies);
    out() << name << ": " << QString::number(bytes / 1048576.0 / seconds, 'f', 1)
          << " MiB/s (cp and flush: " << QString::number(bytes / 1048576.0 / copy, 'f', 1) << " MiB/s), medians of "
          << rounds << "\n";
    out() << name << " bytes=" << bytes << " rounds=" << rounds << " seconds=" << QString::number(seconds, 'f', 3)
          << " copy_seconds=" << QString::number(copy, 'f', 3) << " ratio=" << QString::number(seconds / copy, 'f', 3)
          << " peak_rss_mib=" << QString::number(peakResidentMiB(), 'f', 1) << Qt::endl;
    return 0;
}

int roundsFrom(const QStringList& args) {
    return args.size() > 1 ? args.at(1).toInt() : 1;
}

int seal(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2 || roundsFrom(args) < 1) {
        err() << "usage: quietkeep-bench seal PATH [ROUNDS]\n";
        return 2;
    }
    useOwnKeystore();
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        err() << "nothing at " << path << Qt::endl;
        return 1;
    }
    const qint64 bytes = sizeOf(path);
    std::optional<ProtectedFileItem> sealed;
    const auto operation = [&]() -> std::optional<QString> {
        return run([](QString at, std::optional<ProtectedFileItem>& record) -> QCoro::Task<> {
            record = co_await FileLockerService::lockInPlace(QUrl::fromLocalFile(at), record);
        }(path, sealed));
    };
    // Restored after each round but the last, so that the item ends sealed as after one plain run.
    int left = roundsFrom(args);
    const auto undo = [&]() -> std::optional<QString> {
        return --left > 0 ? run(FileLockerService::unlockInPlace(*sealed)) : std::nullopt;
    };
    return compareWithCopy("seal", path, roundsFrom(args), operation, undo, bytes);
}

int unseal(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2 || roundsFrom(args) < 1) {
        err() << "usage: quietkeep-bench unseal PATH.qkeep [ROUNDS]\n";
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
    const qint64 bytes = QFileInfo(container).size() - 81; // the plaintext: all but header, salt, nonce and tag
    // Sealed again after each round but the last, so that the item ends restored as after one plain run.
    int left = roundsFrom(args);
    const auto undo = [&]() -> std::optional<QString> {
        return --left > 0 ? run(FileLockerService::lockInPlace(QUrl::fromLocalFile(item.originalPath), item))
                          : std::nullopt;
    };
    const int status = compareWithCopy(
        "unseal", container, roundsFrom(args), [&] { return run(FileLockerService::unlockInPlace(item)); }, undo,
        bytes);
    if (status == 0)
        OmbrelKeychain::deleteSecret(QStringLiteral("file.") + uuidText(item.id)); // no record keeps it
    return status;
}

const BenchCommand sealCommand("seal", "seal PATH [ROUNDS]", seal);
const BenchCommand unsealCommand("unseal", "unseal PATH.qkeep [ROUNDS]", unseal);

} // namespace
