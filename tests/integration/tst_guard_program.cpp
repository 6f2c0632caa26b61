// The real quietkeep program in a private X session with xlogo locked (found by its program): when the locked app
// ends while its prompt is up, the prompt goes and the PIN typed then unlocks nothing; the next xlogo is stopped
// and prompted as usual. What the program does is read from the screen, the processes and its state file.
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/GuardTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/lock/LockOverlayView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

using namespace GuardTest;

namespace {

const QString logo = QStringLiteral("org.quietkeep.test.Logo");
const QString pin = QStringLiteral("2468");

// xlogo, continued before it is killed.
class Logo {
public:
    Logo() {
        m_process.start(QStringLiteral("/usr/bin/xlogo"),
                        {QStringLiteral("-geometry"), QStringLiteral("200x200+80+80")});
    }
    ~Logo() {
        if (pid() > 0)
            ::kill(pid(), SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
    }
    pid_t pid() const { return pid_t(m_process.processId()); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// The program's visible windows and where they are on the screen.
QHash<quint32, QRect> visibleWindows(const ProgramRun& program) {
    const QString found = X11Test::xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--pid"), QString::number(program.pid())});
    QHash<quint32, QRect> windows;
    for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QHash<QString, int> values; // X, Y, WIDTH, HEIGHT
        const QString geometry =
            X11Test::xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        for (const QString& line : geometry.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        if (!values.isEmpty())
            windows.insert(window.toUInt(),
                           QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT"))));
    }
    return windows;
}

bool shieldIsUp(const QHash<quint32, QRect>& windows) {
    return windows.values().contains(QGuiApplication::primaryScreen()->geometry());
}

// A shield covers the screen and the prompt panel, titled "Quietkeep" alone, has the keyboard.
bool promptIsUp(const ProgramRun& program) {
    const QHash<quint32, QRect> windows = visibleWindows(program);
    const quint32 active = X11Test::activeWindow();
    return shieldIsUp(windows) && windows.contains(active) && !shieldIsUp({{active, windows.value(active)}}) &&
           X11Test::xdotoolOutput({QStringLiteral("getwindowname"), QString::number(active)}).trimmed() ==
               QLatin1String("Quietkeep");
}

// No shield and no prompt panel (a window as wide as the prompt's card).
bool overlayIsGone(const ProgramRun& program) {
    const QHash<quint32, QRect> windows = visibleWindows(program);
    return !shieldIsUp(windows) && std::none_of(windows.cbegin(), windows.cend(), [](const QRect& rect) {
        return rect.width() == LockOverlayView::viewWidth;
    });
}

// The audit events of this kind in the program's state file.
int eventsInStateFile(const QString& kind) {
    const QJsonArray events = QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath()))
                                  .object()
                                  .value(QStringLiteral("events"))
                                  .toArray();
    return int(std::count_if(events.cbegin(), events.cend(), [&](const QJsonValue& event) {
        return event.toObject().value(QStringLiteral("kind")).toString() == kind;
    }));
}

bool typePIN() {
    return X11Test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), pin}) &&
           X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

} // namespace

class GuardProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/xlogo")), "needs xlogo (x11-apps, scripts/install-deps.sh)");
    }

    void aLockedAppEndingUnderItsPromptUnlocksNothing() {
        const QString home = TestEnvironment::freshDataHome();
        X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), logo, {"Name=Logo", "Exec=/usr/bin/xlogo"});
        {
            VaultStore store; // the program's state: Logo locked, asked for by PIN
            store.setUseTouchID(false);
            store.setHasCompletedOnboarding(true);
            for (const InstalledAppInfo& app : store.installedApps())
                if (app.id == logo)
                    store.addLockedApp(app);
            QCOMPARE(store.lockedApps().size(), 1);
        }
        PINManager::setPIN(pin);

        ProgramRun program;
        QVERIFY(program.start());
        {
            Logo first; // it comes to the front as it starts
            QTRY_VERIFY_WITH_TIMEOUT(isStopped(first.pid()), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(promptIsUp(program), 10000);

            ::kill(first.pid(), SIGKILL);
            QVERIFY(first.process().waitForFinished(5000));
            QVERIFY(typePIN());
            QTRY_VERIFY_WITH_TIMEOUT(overlayIsGone(program), 10000);
        }
        QCOMPARE(eventsInStateFile(QStringLiteral("appUnlocked")), 0);

        Logo next;
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(next.pid()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(promptIsUp(program), 10000);
        QCOMPARE(eventsInStateFile(QStringLiteral("appUnlocked")), 0);
        // That prompt works: the PIN unlocks the xlogo that runs.
        QVERIFY(typePIN());
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(next.pid()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(overlayIsGone(program), 10000);
        QTRY_COMPARE(eventsInStateFile(QStringLiteral("appUnlocked")), 1);
        QVERIFY(program.quit());
    }
};

QK_TEST_MAIN(GuardProgramTest)
#include "tst_guard_program.moc"
