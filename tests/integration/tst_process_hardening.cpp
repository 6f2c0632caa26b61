// The quietkeep program, started as an ordinary user, makes itself non-dumpable at once: no core dump, and no other
// process of that user may attach to it or read its memory. The kernel shows it by giving the process's /proc files
// to the superuser.
#include "support/TestMain.h"

#include <QProcess>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

uid_t ownerOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

} // namespace

class ProcessHardeningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("starting the program as another user needs the superuser");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
    }

    void theProgramsMemoryIsItsOwn() {
        // A home of the other user's own, with its data, config and runtime folders.
        const QString home = TestEnvironment::root() + QStringLiteral("/nobody-home");
        QStringList folders;
        for (const char* name : {"", "/data", "/config", "/cache", "/runtime"}) {
            folders << home + QString::fromLatin1(name);
            QVERIFY(QDir().mkpath(folders.last()));
            QCOMPARE(::chown(QFile::encodeName(folders.last()).constData(), nobody, nobody), 0);
            QCOMPARE(::chmod(QFile::encodeName(folders.last()).constData(), 0700), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(TestEnvironment::root()).constData(), 0711), 0);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.at(1));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.at(2));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folders.at(3));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.at(4));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral("/usr/bin/setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), qEnvironmentVariable("QK_PROGRAM")});
        QVERIFY(program.waitForStarted(5000));
        const QString environFile = QStringLiteral("/proc/%1/environ").arg(program.processId());
        // Started as the other user (setpriv runs the program in its own process)...
        QTRY_VERIFY_WITH_TIMEOUT(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(program.processId())) ==
                                     QFileInfo(qEnvironmentVariable("QK_PROGRAM")).canonicalFilePath(),
                                 10000);
        // ...and no longer dumpable.
        QTRY_COMPARE_WITH_TIMEOUT(ownerOf(environFile), uid_t(0), 10000);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished(5000);
    }
};

QK_TEST_MAIN(ProcessHardeningTest)
#include "tst_process_hardening.moc"
