// quietkeep-bench guard [ACTIVATIONS]: how fast the guard gets hold of a locked application that comes to the
// front. Under X11 with a window manager (without DISPLAY it runs itself inside tests/harness/x11-session.sh: a
// private Xvfb with openbox), a locked client (the test window program) is brought to the front again and again
// by an EWMH activation request; each time the time is taken from the workspace's activation signal to the
// client's process being stopped (state T in /proc, watched by a thread of its own) and to the first shield
// being exposed on the screen. Between two activations the panic key's operation puts everything back (continued,
// overlay down) and the guard is switched on again. The store's data live in a temporary folder.
#include "BenchCommand.h"
#include "support/TestAccess.h"

#include "guard/AppGuardService.h"
#include "platform/Workspace.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "ui/lock/LockOverlayController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const QString lockedID = QStringLiteral("org.quietkeep.bench.Locked");
const QString otherID = QStringLiteral("org.quietkeep.bench.Other");
constexpr int defaultActivations = 60;
constexpr int stepTimeoutMs = 3000;
// Longer than the guard's delayed re-hides, so that none of them falls into the next activation.
constexpr int settleMs = 500;

using Bench::err;
using Bench::out;

// Runs the event loop as the program does (asleep until something happens) until `done` holds.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick; // bounds each sleep
    tick.start(50);
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The test window program: QK_TEST_WINDOW, else the one built beside this program.
QString clientProgram() {
    const QString fromEnvironment = qEnvironmentVariable("QK_TEST_WINDOW");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef QK_BENCH_TEST_WINDOW
    return QStringLiteral(QK_BENCH_TEST_WINDOW);
#else
    return {};
#endif
}

// One client process with one window carrying `id`; continued and killed when destroyed.
class Client {
public:
    ~Client() {
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
    }
    bool start(const QString& id) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(clientProgram(), {QStringLiteral("--net-wm-pid"), QStringLiteral("--gtk-id"), id});
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return false;
        return m_process.readLine().startsWith("ready");
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

private:
    QProcess m_process;
};

// Watches one process on a thread of its own and notes the moment it is first seen stopped.
class StopWatcher {
public:
    explicit StopWatcher(pid_t pid) {
        m_fd = ::open(QStringLiteral("/proc/%1/stat").arg(pid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    }
    ~StopWatcher() {
        disarm();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    void arm() {
        disarm();
        m_stoppedAt.store(0);
        m_running.store(true);
        m_thread = std::thread([this] {
            char buffer[512];
            while (m_running.load(std::memory_order_relaxed)) {
                const ssize_t n = ::pread(m_fd, buffer, sizeof buffer - 1, 0);
                if (n <= 0)
                    break;
                buffer[n] = '\0';
                const char* end = std::strrchr(buffer, ')');
                if (end && end[1] == ' ' && end[2] == 'T') {
                    m_stoppedAt.store(Clock::now().time_since_epoch().count());
                    QMetaObject::invokeMethod(
                        qApp, [] {}, Qt::QueuedConnection); // wakes the event loop
                    break;
                }
            }
        });
    }
    void disarm() {
        m_running.store(false);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::optional<Clock::time_point> stoppedAt() const {
        const auto ticks = m_stoppedAt.load();
        if (ticks == 0)
            return std::nullopt;
        return Clock::time_point(Clock::duration(ticks));
    }

private:
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<Clock::rep> m_stoppedAt{0};
};

// The first expose of one of the overlay's shields after it is armed.
class ShieldWatcher : public QObject {
public:
    explicit ShieldWatcher(LockOverlayController& overlay) : m_overlay(overlay) { qApp->installEventFilter(this); }
    ~ShieldWatcher() override { qApp->removeEventFilter(this); }
    void arm() { m_exposedAt.reset(); }
    std::optional<Clock::time_point> exposedAt() const { return m_exposedAt; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (m_exposedAt || event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || !window->isExposed())
            return false;
        const QList<QWidget*> shields = m_overlay.shieldWindows();
        if (std::any_of(shields.cbegin(), shields.cend(),
                        [&](QWidget* shield) { return shield->windowHandle() == window; }))
            m_exposedAt = Clock::now();
        return false;
    }

private:
    LockOverlayController& m_overlay;
    std::optional<Clock::time_point> m_exposedAt;
};

bool writeEntry(const QString& folder, const QString& id, const QString& name) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(id + QStringLiteral(".desktop")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=/bin/false\n");
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int guard(const QStringList& args) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb"))
        return Bench::runInX11Session("guard", {}, args);
    bool ok = true;
    const int activations = args.isEmpty() ? defaultActivations : args.first().toInt(&ok);
    if (!ok || activations < 1 || args.size() > 1) {
        err() << "usage: quietkeep-bench guard [ACTIVATIONS]\n";
        return 2;
    }
    if (clientProgram().isEmpty() || !QFile::exists(clientProgram())) {
        err() << "the test window program is missing (build qk-test-window or set QK_TEST_WINDOW)" << Qt::endl;
        return 1;
    }

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString applications = home.filePath(QStringLiteral("data/applications"));
    if (!writeEntry(applications, lockedID, QStringLiteral("Bench Locked")) ||
        !writeEntry(applications, otherID, QStringLiteral("Bench Other"))) {
        err() << "cannot write the desktop entries" << Qt::endl;
        return 1;
    }

    // The clients run before the workspace is watched, so no launch is reported for them.
    Client locked, other;
    if (!locked.start(lockedID) || !other.start(otherID)) {
        err() << "the test window program did not start" << Qt::endl;
        return 1;
    }
    wait(300);

    VaultStore store;
    store.setUseTouchID(false);
    PINManager::setPIN(QStringLiteral("2468"));
    for (const InstalledAppInfo& app : store.installedApps())
        if (app.id == lockedID)
            store.addLockedApp(app);
    AppGuardService* guardService = store.guardService();
    Workspace& workspace = Workspace::shared();
    const QList<RunningApplication> lockedApps = workspace.runningApplications(lockedID);
    const QList<RunningApplication> otherApps = workspace.runningApplications(otherID);
    if (store.lockedApps().size() != 1 || !guardService || lockedApps.isEmpty() || otherApps.isEmpty()) {
        err() << "the locked client is not seen by the workspace" << Qt::endl;
        return 1;
    }

    std::optional<Clock::time_point> activatedAt;
    QString lastActive;
    QObject::connect(&workspace, &Workspace::activated, &store, [&](const RunningApplication& app) {
        lastActive = app.id;
        if (app.id == lockedID && !activatedAt)
            activatedAt = Clock::now();
    });
    StopWatcher stops(locked.pid());
    ShieldWatcher shields(AppGuardServiceTestAccess::overlay(*guardService));
    if (!stops.valid()) {
        err() << "cannot watch the client's process" << Qt::endl;
        return 1;
    }

    std::vector<double> stopMs, shieldMs;
    for (int i = 0; i < activations; ++i) {
        workspace.activate(otherApps.first());
        waitFor([&] { return lastActive == otherID; }, stepTimeoutMs);
        activatedAt.reset();
        stops.arm();
        shields.arm();
        workspace.activate(lockedApps.first());
        const bool done =
            waitFor([&] { return activatedAt && stops.stoppedAt() && shields.exposedAt(); }, stepTimeoutMs);
        stops.disarm();
        if (!done) {
            err() << "activation " << i + 1 << ": "
                  << (!activatedAt         ? "no activation was reported"
                      : !stops.stoppedAt() ? "the client was not stopped"
                                           : "no shield was shown")
                  << Qt::endl;
            guardService->resumeAllSuspendedProcesses();
            return 1;
        }
        stopMs.push_back(milliseconds(*stops.stoppedAt() - *activatedAt));
        shieldMs.push_back(milliseconds(*shields.exposedAt() - *activatedAt));
        wait(settleMs);
        guardService->triggerEmergencyPanicUnlock();
        store.setIsGuardActive(true);
    }

    const double stopMedian = median(stopMs), stopP95 = percentile(stopMs, 0.95);
    const double shieldMedian = median(shieldMs);
    out() << "activation to stop signal: median " << QString::number(stopMedian, 'f', 3) << " ms, p95 "
          << QString::number(stopP95, 'f', 3) << " ms, max "
          << QString::number(*std::max_element(stopMs.begin(), stopMs.end()), 'f', 3) << " ms (target < 2 / < 5)\n";
    out() << "activation to shield on screen: median " << QString::number(shieldMedian, 'f', 1) << " ms, p95 "
          << QString::number(percentile(shieldMs, 0.95), 'f', 1) << " ms (target < 100)\n";
    out() << "guard activations=" << activations << " stop_median_ms=" << QString::number(stopMedian, 'f', 3)
          << " stop_p95_ms=" << QString::number(stopP95, 'f', 3)
          << " shield_median_ms=" << QString::number(shieldMedian, 'f', 1) << Qt::endl;
    return 0;
}

const BenchCommand command("guard", "guard [ACTIVATIONS]   (X11; default 60 activations)", guard);

} // namespace
