// awaitTask, the one way tests and the benchmark wait for a coroutine: values and failures come back, whether the
// task ends at once or after the event loop ran; one that never ends stops the program with a message.
#include "support/AwaitTask.h"
#include "support/TestMain.h"

#include <QProcess>

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answer(bool suspend, bool fail) {
    if (suspend)
        co_await QCoro::sleepFor(20ms);
    if (fail)
        throw std::runtime_error("the task failed");
    co_return 42;
}

QCoro::Task<> never() {
    co_await QCoro::sleepFor(1h);
}

} // namespace

class AwaitTaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueOrFailure_data() {
        QTest::addColumn<bool>("suspend");
        QTest::addColumn<bool>("fail");
        QTest::newRow("value at once") << false << false;
        QTest::newRow("value later") << true << false;
        QTest::newRow("failure at once") << false << true;
        QTest::newRow("failure later") << true << true;
    }
    void valueOrFailure() {
        QFETCH(bool, suspend);
        QFETCH(bool, fail);
        QString failure;
        int value = 0;
        try {
            value = awaitTask(answer(suspend, fail), 10s);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(value, fail ? 0 : 42);
        QCOMPARE(failure, fail ? QStringLiteral("the task failed") : QString());
    }

    // Run in a child of its own: the time limit ends that program.
    void aTaskThatNeverEndsStopsTheProgram() {
        if (qEnvironmentVariableIsSet("QK_AWAIT_NEVER")) {
            awaitTask(never(), 200ms);
            QFAIL("awaitTask returned");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QK_AWAIT_NEVER"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TMPDIR"), TestEnvironment::root()); // what it leaves goes with ours
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aTaskThatNeverEndsStopsTheProgram")});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(output.contains("tst_await_task.cpp") && output.contains("did not end within 200 ms"), output);
    }
};

QK_TEST_MAIN(AwaitTaskTest)
#include "tst_await_task.moc"
