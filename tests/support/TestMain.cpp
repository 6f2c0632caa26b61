#include "support/TestMain.h"

#include <QDir>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>

namespace TestEnvironment {

namespace {
QTemporaryDir& temporaryRoot() {
    static QTemporaryDir dir = [] {
        QTemporaryDir made(QDir::tempPath() + QStringLiteral("/qk-test-XXXXXX"));
        // Held while this program runs: tests/harness/vaults-unmount.sh leaves the volumes of a running test alone.
        const int owner = ::open(QFile::encodeName(made.filePath(QStringLiteral(".owner"))).constData(),
                                 O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (owner >= 0)
            ::flock(owner, LOCK_EX);
        return made;
    }();
    return dir;
}

QString makeFolder(const QString& name) {
    const QString path = QDir(root()).filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
} // namespace

QString root() {
    return temporaryRoot().path();
}

QString freshDataHome() {
    const QString path = makeFolder(QStringLiteral("data-") + QUuid::createUuid().toString(QUuid::Id128));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    return path;
}

namespace {
bool hasChildProcesses() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}
} // namespace

void finishPendingWork() {
    if (!QTest::qWaitFor([] { return !hasChildProcesses(); }, 10000))
        qWarning("programs this test started are still running");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The worker threads end here, before the exit handlers: what a library keeps per thread (OpenSSL's random
    // generators) is freed with its thread, not left behind once the library has been cleaned up.
    QThreadPool::globalInstance()->waitForDone(10000);
}

void prepare() {
    // pam_wrapper (tests/harness/pam-env.sh) serves this program only: every process that loads it claims one of
    // a few dozen shared configuration folders, and the programs a test starts would fight over them.
    QList<QByteArray> preload = qgetenv("LD_PRELOAD").split(':');
    preload.removeIf([](const QByteArray& library) { return library.contains("libpam_wrapper"); });
    qputenv("LD_PRELOAD", preload.join(':'));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", QFile::encodeName(makeFolder(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeFolder(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(makeFolder(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(makeFolder(QStringLiteral("runtime"))));
    // No stray session bus and not the machine's system bus (its fingerprint service, its logind): a test that
    // needs a bus starts its own and sets the address.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-session-bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-system-bus");
}

} // namespace TestEnvironment
