// The fingerprint path of BiometricAuth against the real fprintd with libfprint's virtual reader on a private
// system bus (tests/harness/private-buses.sh --fprintd), the password fallback through pam-env.sh.
#include "secrets/BiometricAuth.h"
#include "support/AuthTestSupport.h"
#include "support/TestMain.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLabel>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTimer>

#include <deque>

using Kind = BiometricAuthError::Kind;

namespace {

const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString devicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString enrolledFinger = QStringLiteral("SCAN finger-1");
const QString otherFinger = QStringLiteral("SCAN finger-2");

bool sendToReader(const QString& command) {
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("QK_FPRINT_VIRTUAL_DEVICE"));
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(command.toUtf8());
    socket.flush();
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

QDBusInterface device() {
    return QDBusInterface(fprintService, devicePath, deviceInterface, QDBusConnection::systemBus());
}

bool fingerNeeded() {
    QDBusInterface properties(fprintService, devicePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::systemBus());
    const QDBusReply<QVariant> reply =
        properties.call(QStringLiteral("Get"), deviceInterface, QStringLiteral("finger-needed"));
    return reply.isValid() && reply.value().toBool();
}

} // namespace

// Puts fingers on the virtual reader: each queued command goes out once the reader waits for a finger and the
// previous command has been answered by a status signal.
class FakeFinger : public QObject {
    Q_OBJECT
public:
    FakeFinger() {
        QDBusConnection::systemBus().connect(fprintService, devicePath, deviceInterface, QStringLiteral("VerifyStatus"),
                                             this, SLOT(onStatus(QString, bool)));
        QDBusConnection::systemBus().connect(fprintService, devicePath, deviceInterface, QStringLiteral("EnrollStatus"),
                                             this, SLOT(onStatus(QString, bool)));
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &FakeFinger::poll);
        m_timer.start();
    }
    void queue(const QStringList& commands) {
        for (const QString& command : commands)
            m_commands.push_back(command);
    }
    int pending() const { return int(m_commands.size()); }
    QStringList statuses;
    QStringList panelTexts; // the panel's status text each time a command went out

public Q_SLOTS:
    void onStatus(const QString& result, bool) {
        statuses << result;
        m_armed = true;
    }

private:
    void poll() {
        if (!m_armed || m_commands.empty() || !fingerNeeded())
            return;
        if (QWidget* panel = AuthTestSupport::visibleAuthWindow())
            if (auto* status = panel->findChild<QLabel*>(QStringLiteral("statusLabel")))
                panelTexts << status->text();
        if (sendToReader(m_commands.front())) {
            m_commands.pop_front();
            m_armed = false;
        }
    }

    QTimer m_timer;
    std::deque<QString> m_commands;
    bool m_armed = true;
};

// Skips without the virtual reader; enrolls the finger once.
#define REQUIRE_ENROLLED()                                                                                             \
    do {                                                                                                               \
        if (m_noReader)                                                                                                \
            QSKIP("runs with the virtual reader");                                                                     \
        if (!m_enrolled)                                                                                               \
            enroll();                                                                                                  \
        QVERIFY(m_enrolled);                                                                                           \
    } while (false)

class AuthFingerprintTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("QK_BUS_DIR") || AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/private-buses.sh --fprintd and tests/harness/pam-env.sh");
        m_noReader = qEnvironmentVariableIsEmpty("QK_FPRINT_VIRTUAL_DEVICE");
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QTRY_VERIFY_WITH_TIMEOUT(readerIsFree(), 5000); // nothing left claimed
    }

    void noReaderMeansPassword() {
        if (!m_noReader)
            QSKIP("a reader is present");
        QVERIFY(!BiometricAuth::canUseBiometrics());
        QCOMPARE(BiometricAuth::biometryLabel(), QStringLiteral("Login Password"));
        auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), false);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::unavailable);
        QCOMPARE(error->description(), QStringLiteral("No fingerprint reader is available."));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("reason"), true));
    }

    void withoutEnrolledFingerNothingToVerify() {
        if (m_noReader)
            QSKIP("runs with the virtual reader");
        if (m_enrolled)
            QSKIP("already enrolled");
        QVERIFY(!BiometricAuth::canUseBiometrics());
        QCOMPARE(BiometricAuth::biometryLabel(), QStringLiteral("Login Password"));
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), false);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::unavailable);
        QCOMPARE(error->description(), QStringLiteral("No fingerprints are enrolled."));
    }

    void enrolledFingerIsUsable() {
        REQUIRE_ENROLLED();
        QVERIFY(BiometricAuth::canUseBiometrics());
        QCOMPARE(BiometricAuth::biometryLabel(), QStringLiteral("Fingerprint"));
    }

    void matchingFingerAuthenticates_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("fingerprint only") << false;
        QTest::newRow("password allowed") << true;
    }
    void matchingFingerAuthenticates() {
        REQUIRE_ENROLLED();
        QFETCH(bool, fallback);
        FakeFinger finger;
        finger.queue({enrolledFinger});
        const auto error = AuthTestSupport::authenticate(QStringLiteral("Unlock “Notes”"), fallback);
        QVERIFY2(!error, error ? qPrintable(error->description()) : "");
        QCOMPARE(finger.statuses, QStringList{QStringLiteral("verify-match")});
    }

    void unusableScanAsksAgain() {
        REQUIRE_ENROLLED();
        FakeFinger finger;
        finger.queue({QStringLiteral("RETRY 1"), enrolledFinger});
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("reason"), false));
        QCOMPARE(finger.statuses,
                 (QStringList{QStringLiteral("verify-swipe-too-short"), QStringLiteral("verify-match")}));
        QCOMPARE(finger.panelTexts.value(1), QStringLiteral("Swipe too short. Try again."));
    }

    void threeOtherFingersFail() {
        REQUIRE_ENROLLED();
        FakeFinger finger;
        finger.queue({otherFinger, otherFinger, otherFinger});
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), false);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::failed);
        QCOMPARE(error->description(), QStringLiteral("Authentication failed."));
        QCOMPARE(finger.statuses.count(QStringLiteral("verify-no-match")), 3);
        QCOMPARE(finger.panelTexts.value(1), QStringLiteral("Fingerprint not recognised. Try again."));
    }

    void otherFingerThenMatch() {
        REQUIRE_ENROLLED();
        FakeFinger finger;
        finger.queue({otherFinger, enrolledFinger});
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("reason"), false));
        QCOMPARE(finger.statuses, (QStringList{QStringLiteral("verify-no-match"), QStringLiteral("verify-match")}));
    }

    void threeOtherFingersTurnToPasswordWhenAllowed() {
        REQUIRE_ENROLLED();
        FakeFinger finger;
        finger.queue({otherFinger, otherFinger, otherFinger});
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("reason"), true));
        QCOMPARE(AuthTestSupport::queuedActions(), 0);
    }

    void cancelOnPanel() {
        REQUIRE_ENROLLED();
        AuthTestSupport::cancelNextAuthDialog();
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), false);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::cancelled);
        QCOMPARE(error->description(), QStringLiteral("Authentication cancelled."));
    }

    void passwordButtonOnlyWhenAllowed() {
        REQUIRE_ENROLLED();
        AuthTestSupport::choosePasswordOnNextFingerprintPanel();
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("reason"), true));

        bool hasButton = true;
        QTimer::singleShot(0, this, [&] {
            if (QWidget* panel = AuthTestSupport::visibleAuthWindow())
                hasButton = panel->findChild<QWidget*>(QStringLiteral("passwordButton")) != nullptr;
        });
        AuthTestSupport::cancelNextAuthDialog();
        AuthTestSupport::authenticate(QStringLiteral("reason"), false);
        QVERIFY(!hasButton);
    }

private:
    // Enrolls "right-index-finger" as "finger-1": five scans of the same id.
    void enroll() {
        QDBusInterface reader = device();
        QVERIFY(QDBusReply<void>(reader.call(QStringLiteral("Claim"), QString())).isValid());
        const auto release = qScopeGuard([&] {
            reader.call(QStringLiteral("EnrollStop"));
            reader.call(QStringLiteral("Release"));
        });
        FakeFinger finger;
        finger.queue({enrolledFinger, enrolledFinger, enrolledFinger, enrolledFinger, enrolledFinger});
        const QDBusReply<void> started =
            reader.call(QStringLiteral("EnrollStart"), QStringLiteral("right-index-finger"));
        QVERIFY2(started.isValid(), qPrintable(started.error().message()));
        QTRY_VERIFY_WITH_TIMEOUT(finger.statuses.contains(QStringLiteral("enroll-completed")), 10000);
        m_enrolled = true;
    }

    // Whether another program could claim the reader now: a claim on a connection of its own, released at once.
    static bool readerIsFree() {
        const QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("another program"));
        QDBusInterface reader(fprintService, devicePath, deviceInterface, other);
        if (!QDBusReply<void>(reader.call(QStringLiteral("Claim"), QString())).isValid())
            return qEnvironmentVariableIsEmpty("QK_FPRINT_VIRTUAL_DEVICE"); // no reader: nothing to claim
        return QDBusReply<void>(reader.call(QStringLiteral("Release"))).isValid();
    }

    bool m_noReader = false;
    bool m_enrolled = false;
};

QK_TEST_MAIN(AuthFingerprintTest)
#include "tst_auth_fingerprint.moc"
