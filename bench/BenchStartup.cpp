// quietkeep-bench startup [RUNS]: starts the real program RUNS times (default 20) against a state file of 100 locked
// apps, 100 sealed items, 20 vaults and 100 events, and measures from the process start to the main window's first
// paint and to the tray icon shown in the tray. Under X11 with a tray (without DISPLAY it runs itself inside
// tests/harness/x11-session.sh --tray).
#include "BenchCommand.h"

#include "store/VaultStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <vector>

namespace {

using Bench::err;
using Bench::out;

qint64 monotonicNs() {
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = size_t(std::clamp(fraction * double(values.size() - 1) + 0.5, 0.0, double(values.size() - 1)));
    return values[index];
}

// The state file the program starts with, written through the store itself.
void writeState() {
    VaultStore store;
    QList<LockedApp> apps;
    QList<ProtectedFileItem> items;
    QList<EncryptedVault> vaults;
    const QString home = QDir::homePath();
    for (int i = 0; i < 100; ++i) {
        apps.append({QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i),
                     QStringLiteral("/usr/share/applications/org.example.App%1.desktop").arg(i), i % 3 != 0,
                     i % 7 == 0});
        const QString path = home + QStringLiteral("/Documents/item-%1.txt").arg(i);
        items.append({QUuid::createUuid(), QStringLiteral("item-%1.txt").arg(i), path, path + QStringLiteral(".qkeep"),
                      i % 5 == 0, true, Timestamp::now()});
    }
    for (int i = 0; i < 20; ++i)
        vaults.append({QUuid::createUuid(), QStringLiteral("Vault %1").arg(i),
                       QStringLiteral("/nonexistent/Vault %1.sparsebundle").arg(i), 5, Timestamp::now()});
    store.setLockedApps(apps);
    store.setProtectedFiles(items);
    store.setVaults(vaults);
    for (int i = 0; i < 100; ++i)
        store.logEvent(AuditEvent::Kind::fileLocked, QStringLiteral("item-%1.txt").arg(i),
                       QStringLiteral("Sealed in-place (AES-256-GCM)"));
    store.setHasCompletedOnboarding(true);
}

struct Sample {
    double windowMs = 0;
    double trayMs = 0;
};

std::optional<Sample> startOnce(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    QProcessEnvironment env = environment;
    const qint64 start = monotonicNs();
    env.insert(QStringLiteral("QK_STARTUP_PROBE"), QString::number(start));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    static const QRegularExpression line(QStringLiteral("startup window_ms=([0-9.]+) tray_ms=([0-9.]+)"));
    QString errors;
    std::optional<Sample> sample;
    const QDeadlineTimer deadline(15000);
    while (!sample && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(100);
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        const QRegularExpressionMatch match = line.match(errors);
        if (match.hasMatch())
            sample = Sample{match.captured(1).toDouble(), match.captured(2).toDouble()};
    }
    if (process.state() != QProcess::NotRunning) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
    if (!sample)
        err() << "startup: no measurement; the program said:\n" << errors << Qt::endl;
    return sample;
}

int startup(const QStringList& args) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb"))
        return Bench::runInX11Session("startup", {QStringLiteral("--tray")}, args);
    const int runs = args.isEmpty() ? 20 : args.first().toInt();
    if (runs <= 0) {
        err() << "usage: quietkeep-bench startup [RUNS]" << Qt::endl;
        return 2;
    }
    const QString program = QStringLiteral(QK_BENCH_PROGRAM);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qk-bench-startup-XXXXXX"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
        qputenv(name, QFile::encodeName(folder));
    }
    writeState();

    std::vector<double> window, tray;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Sample> sample = startOnce(program, environment);
        if (!sample)
            return 1;
        window.push_back(sample->windowMs);
        tray.push_back(sample->trayMs);
    }
    out() << "startup runs=" << runs << " window_median_ms=" << percentile(window, 0.5)
          << " window_p95_ms=" << percentile(window, 0.95) << " tray_median_ms=" << percentile(tray, 0.5) << Qt::endl;
    return 0;
}

const BenchCommand command("startup", "startup [RUNS]", &startup);

} // namespace
