// The login-password path of BiometricAuth through the program's own dialog and real PAM (pam_wrapper with
// pam_matrix, see tests/harness/pam-env.sh). No fingerprint reader: the system bus is a dead address.
#include "secrets/BiometricAuth.h"
#include "support/AuthTestSupport.h"
#include "support/TestMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using Kind = BiometricAuthError::Kind;

class AuthPasswordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        m_passdb = qEnvironmentVariable("PAM_MATRIX_PASSWD");
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        qputenv("PAM_MATRIX_PASSWD", QFile::encodeName(m_passdb));
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
    }

    void withoutReaderTheLabelIsThePassword() {
        QVERIFY(!BiometricAuth::canUseBiometrics());
        QCOMPARE(BiometricAuth::biometryLabel(), QStringLiteral("Login Password"));
    }

    void withoutFallbackNoReaderIsUnavailableAtOnce() {
        AuthTestSupport::cancelNextAuthDialog();
        const auto error = AuthTestSupport::authenticate(QStringLiteral("Unlock “a”"), false);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::unavailable);
        QCOMPARE(error->description(), QStringLiteral("No fingerprint reader is available."));
        QCOMPARE(AuthTestSupport::queuedActions(), 1); // no window was shown
    }

    void rightPasswordAuthenticates() {
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(!AuthTestSupport::authenticate(QStringLiteral("Quietkeep wants to unlock “a.txt”."), true));
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Quietkeep wants to unlock “a.txt”."));
    }

    // The dialog asks again after a wrong password; the third wrong one ends it.
    void wrongPasswords_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("wrong, then right") << QStringList{QStringLiteral("nope"), QStringLiteral("<right>")} << true;
        QTest::newRow("wrong twice, then right")
            << QStringList{QStringLiteral("nope"), QString(), QStringLiteral("<right>")} << true;
        QTest::newRow("three wrong") << QStringList{QStringLiteral("nope"), QStringLiteral("quietkeep-test-passwor"),
                                                    QString()}
                                     << false;
    }
    void wrongPasswords() {
        QFETCH(QStringList, answers);
        QFETCH(bool, succeeds);
        for (const QString& answer : answers)
            AuthTestSupport::answerNextPasswordDialog(
                answer == QLatin1String("<right>") ? AuthTestSupport::loginPassword() : answer);
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), true);
        QCOMPARE(AuthTestSupport::queuedActions(), 0);
        if (succeeds) {
            QVERIFY(!error);
        } else {
            QVERIFY(error);
            QCOMPARE(error->kind(), Kind::failed);
            QCOMPARE(error->description(), QStringLiteral("Authentication failed."));
        }
    }

    void retryShowsWhyAndClearsTheField() {
        AuthTestSupport::answerNextPasswordDialog(QStringLiteral("nope"));
        QString status;
        QString field = QStringLiteral("<unset>");
        // Once the wrong password was taken and the dialog asks again, the probe reads it, then cancels.
        QTimer probe;
        probe.setInterval(5);
        connect(&probe, &QTimer::timeout, this, [&] {
            QWidget* dialog = AuthTestSupport::visibleAuthWindow();
            if (dialog && AuthTestSupport::queuedActions() == 0 && dialog->property("readyForInput").toBool()) {
                status = dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
                field = dialog->findChild<QLineEdit*>(QStringLiteral("passwordField"))->text();
                probe.stop();
                AuthTestSupport::cancelNextAuthDialog();
            }
        });
        probe.start();
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), true);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::cancelled);
        QCOMPARE(status, QStringLiteral("Incorrect password. Try again."));
        QCOMPARE(field, QString());
    }

    void userUnknownToPamFails() {
        QTemporaryDir dir;
        QFile passdb(dir.filePath(QStringLiteral("passdb")));
        QVERIFY(passdb.open(QIODevice::WriteOnly));
        passdb.write("someone-else:" + AuthTestSupport::loginPassword().toUtf8() + ":quietkeep\n");
        passdb.close();
        qputenv("PAM_MATRIX_PASSWD", QFile::encodeName(passdb.fileName()));
        for (int i = 0; i < 3; ++i)
            AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), true);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::failed);
    }

    void pamWithoutBackendFailsWithItsText() {
        qputenv("PAM_MATRIX_PASSWD", "/nonexistent/qk-passdb");
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), true);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::failed);
        QVERIFY(!error->description().isEmpty());
        QVERIFY(error->description() != QStringLiteral("Authentication failed."));
    }

    void cancelGivesCancelled() {
        AuthTestSupport::cancelNextAuthDialog();
        const auto error = AuthTestSupport::authenticate(QStringLiteral("reason"), true);
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::cancelled);
        QCOMPARE(error->description(), QStringLiteral("Authentication cancelled."));
    }

private:
    QString m_passdb;
};

QK_TEST_MAIN(AuthPasswordTest)
#include "tst_auth_password.moc"
