// quietkeep-bench sweep [REPEATS]: the CPU cost of one window-close sweep of the guard, first with nothing open,
// then with 10 opened items (5 files, 5 folders) and 2 mounted vaults that a child process keeps in use, so every
// sweep examines all 12 and relocks none. The cost is this process's CPU time (CLOCK_PROCESS_CPUTIME_ID) plus
// that of any tool runs it waits for (getrusage RUSAGE_CHILDREN), per sweep. Everything lives in a temporary
// data and runtime folder of its own; the vaults are real gocryptfs volumes where /dev/fuse can be opened, else
// plain folders stand in for their mount points (said in the output).
#include "BenchCommand.h"
#include "support/AwaitTask.h"
#include "support/TestAccess.h"

#include "guard/AppGuardService.h"
#include "platform/UrlOpener.h"
#include "store/VaultStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// The guard's private sweep, as its tests reach it.

namespace {

double seconds(const timeval& value) {
    return double(value.tv_sec) + double(value.tv_usec) / 1e6;
}

// CPU seconds of this process, and of its children that have ended and been waited for.
struct CpuTime {
    double self = 0;
    double children = 0;

    static CpuTime now() {
        CpuTime time;
        timespec process{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
        time.self = double(process.tv_sec) + double(process.tv_nsec) / 1e9;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        time.children = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        return time;
    }
};

struct Cost {
    double selfMs = 0;
    double childrenMs = 0;
    double wallMs = 0;
    double totalMs() const { return selfMs + childrenMs; }
};

// The mean cost of one sweep over `repeats` sweeps, after one sweep not counted.
Cost measureSweeps(AppGuardService& guard, int repeats) {
    awaitTask(AppGuardServiceTestAccess::sweep(guard), Bench::taskTimeLimit);
    QElapsedTimer wall;
    wall.start();
    const CpuTime start = CpuTime::now();
    for (int i = 0; i < repeats; ++i)
        awaitTask(AppGuardServiceTestAccess::sweep(guard), Bench::taskTimeLimit);
    const CpuTime end = CpuTime::now();
    return Cost{(end.self - start.self) * 1000 / repeats, (end.children - start.children) * 1000 / repeats,
                double(wall.nsecsElapsed()) / 1e6 / repeats};
}

bool fuseUsable() {
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return QFile::exists(QStringLiteral("/usr/bin/gocryptfs")) && QFile::exists(QStringLiteral("/usr/bin/fusermount3"));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A child that holds every path open until it is killed.
class Holder {
public:
    explicit Holder(const QStringList& paths) {
        m_process.setProgram(QStringLiteral("/bin/bash"));
        m_process.setArguments(QStringList{QStringLiteral("-c"),
                                           QStringLiteral("for p in \"$@\"; do exec {fd}<\"$p\" || exit 1; done; "
                                                          "exec /usr/bin/sleep 3600"),
                                           QStringLiteral("holder")} +
                               paths);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        const QString comm = QStringLiteral("/proc/%1/comm").arg(m_process.processId());
        for (int i = 0; i < 400 && !m_ready; ++i) {
            QFile file(comm);
            m_ready = file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "sleep";
            if (!m_ready)
                QThread::msleep(5);
        }
    }
    ~Holder() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

int runSweepBench(const QStringList& args) {
    const int repeats = args.isEmpty() ? 20 : args.first().toInt();
    if (repeats < 1) {
        Bench::err() << "sweep: REPEATS must be a positive number\n";
        return 2;
    }
    QTemporaryDir home(QDir::temp().filePath(QStringLiteral("qk-bench-sweep-XXXXXX")));
    if (!home.isValid())
        return 1;
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    const QString items = home.filePath(QStringLiteral("items"));
    for (const QString& folder : {dataHome, runtime, items})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
#ifdef QK_BENCH_DISKIMAGE_TOOL
    if (qEnvironmentVariableIsEmpty("QK_DISKIMAGE_TOOL"))
        qputenv("QK_DISKIMAGE_TOOL", QK_BENCH_DISKIMAGE_TOOL); // the tool built with the benchmark
#endif

    // Creating a vault opens its volume; here nothing is opened on the desktop.
    UrlOpener::setHandlerForTesting([](const QUrl&) {});
    int status = 0;
    {
        VaultStore store;
        // However the command ends, the vaults it made are ejected before their folder goes.
        const auto ejectVaults = qScopeGuard([&store] {
            const QList<EncryptedVault> vaults = store.vaults();
            for (const EncryptedVault& vault : vaults)
                awaitTask(store.lockVault(vault), Bench::taskTimeLimit);
        });
        auto* guard = store.guardService() ? store.guardService() : new AppGuardService(&store);
        AppGuardServiceTestAccess::stopTimers(*guard);

        const Cost idle = measureSweeps(*guard, repeats * 50);

        // Ten opened items: the sweep reads only the records and the paths, so they are recorded as opened here
        // without the unseal; they stay opened because a child keeps them in use.
        QList<ProtectedFileItem> opened;
        QStringList held;
        for (int i = 0; i < 10; ++i) {
            const bool folder = i % 2 == 1;
            ProtectedFileItem item;
            item.id = QUuid::createUuid();
            item.originalName = (folder ? QStringLiteral("Folder %1") : QStringLiteral("File %1.txt")).arg(i);
            item.originalPath = QDir(items).filePath(item.originalName);
            item.lockedPath = item.originalPath + QStringLiteral(".qkeep");
            item.isDirectory = folder;
            item.isLocked = false;
            if (folder) {
                QDir().mkpath(item.originalPath + QStringLiteral("/inner"));
                for (int f = 0; f < 20; ++f)
                    writeFile(item.originalPath + QStringLiteral("/inner/%1.txt").arg(f), "content");
                held << item.originalPath + QStringLiteral("/inner/0.txt");
            } else {
                writeFile(item.originalPath, "content");
                held << item.originalPath;
            }
            opened << item;
        }
        store.setProtectedFiles(opened);

        const bool realVaults = fuseUsable();
        if (realVaults) {
            for (const QString& name : {QStringLiteral("Bench One"), QStringLiteral("Bench Two")})
                awaitTask(store.createVault(name, 1, QStringLiteral("bench passphrase")), Bench::taskTimeLimit);
        } else {
            QList<EncryptedVault> vaults;
            QHash<QUuid, QString> mounted;
            for (int v = 0; v < 2; ++v) {
                EncryptedVault vault;
                vault.id = QUuid::createUuid();
                vault.name = QStringLiteral("Bench %1").arg(v);
                vaults << vault;
                const QString mountPoint = QDir(runtime).filePath(vault.name);
                QDir().mkpath(mountPoint);
                mounted.insert(vault.id, mountPoint);
            }
            store.setVaults(vaults);
            store.setMountedVaults(mounted);
        }
        store.setVaultUnlockedAt({}); // no grace: every candidate is examined
        for (const QString& mountPoint : store.mountedVaults()) {
            writeFile(mountPoint + QStringLiteral("/held.txt"), "content");
            held << mountPoint + QStringLiteral("/held.txt");
        }

        if (store.mountedVaults().size() != 2) {
            Bench::err() << "sweep: could not mount the vaults: " << store.statusBanner().value_or(QString()) << '\n';
            status = 1;
        } else {
            const Holder holder(held);
            if (!holder.isReady()) {
                Bench::err() << "sweep: the holding process did not start\n";
                status = 1;
            } else {
                const Cost busy = measureSweeps(*guard, repeats);
                const bool allOpen = std::none_of(store.protectedFiles().cbegin(), store.protectedFiles().cend(),
                                                  [](const ProtectedFileItem& item) { return item.isLocked; }) &&
                                     store.mountedVaults().size() == 2;
                Bench::out() << "sweep idle: " << repeats * 50 << " sweeps with nothing open, " << idle.selfMs * 1000
                             << " us CPU each (no tool runs)\n";
                Bench::out() << "sweep busy: " << repeats
                             << " sweeps of 10 opened items (5 files, 5 folders of 20 files) and"
                             << " 2 " << (realVaults ? "mounted gocryptfs vaults" : "stand-in folders for vaults")
                             << ", all in use; per sweep: " << busy.selfMs << " ms CPU in the program, "
                             << busy.childrenMs << " ms CPU in tools it ran, " << busy.wallMs << " ms wall\n";
                if (!allOpen) {
                    Bench::err() << "sweep: something in use was relocked\n";
                    status = 1;
                }
                Bench::out() << "sweep idle_cpu_ms=" << QString::number(idle.totalMs(), 'f', 4)
                             << " busy_cpu_ms=" << QString::number(busy.totalMs(), 'f', 1) << '\n';
            }
        }
    }
    Bench::out().flush();
    return status;
}

const BenchCommand sweepCommand("sweep", "sweep [REPEATS]", runSweepBench);

} // namespace
