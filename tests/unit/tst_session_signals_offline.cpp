// Without buses and without an X11 display the session signals still start, and nothing answers.

#include "platform/FileManagerWindows.h"
#include "platform/IdleTime.h"
#include "platform/SessionSignals.h"
#include "support/AwaitTask.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

class SessionSignalsOfflineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Before the first use of either bus: neither the machine's system bus nor any session bus is reached.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-system-bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-session-bus");
        qunsetenv("DISPLAY");
    }

    void startsWithNothingToWatch() {
        SessionSignals sessionSignals;
        QVERIFY(!sessionSignals.isStarted());
        QSignalSpy started(&sessionSignals, &SessionSignals::started);
        QVERIFY(started.wait(5000));
        QVERIFY(sessionSignals.isStarted());
        QCOMPARE(started.count(), 1);
    }

    void noIdleTimeAndNoFileManagerWindows() {
        QVERIFY(!IdleTime::secondsSinceLastInput().has_value());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(awaitTask(FileManagerWindows::openLocations(2s)).isEmpty());
        QVERIFY(clock.elapsed() < 1000);
    }
};

QK_TEST_MAIN(SessionSignalsOfflineTest)
#include "tst_session_signals_offline.moc"
