#pragma once

// Real authentication in tests.
//
// 1. The login password through PAM: run the test program under tests/harness/pam-env.sh, which preloads
//    pam_wrapper and answers the "quietkeep" service with pam_matrix for the current user:
//        qk_add_test(tst_mine SOURCES integration/tst_mine.cpp LABELS integration
//                    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh)
//    The known password is AuthTestSupport::loginPassword() ("quietkeep-test-password" unless the wrapper was
//    given --password). Without the wrapper, loginPassword() is empty and tests should QSKIP.
//
// 2. Answering the program's own windows: queue what the user would do, then run the authentication. Queued
//    actions are taken in order, each on the next password dialog or fingerprint panel that waits for input
//    (offscreen or Xvfb alike), polling on the GUI thread:
//        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
//        const auto error = AuthTestSupport::authenticate(QStringLiteral("unlock “a.txt”"), true);
//        QVERIFY(!error);                       // or QCOMPARE(error->kind(), BiometricAuthError::Kind::cancelled)
//    Code under test that calls BiometricAuth::authenticate itself works the same way: queue, then await it.
//    A wrong password makes the dialog ask again (three tries in all), so queue one action per try.
//
// 3. Fingerprints: unit tests see no system bus, so BiometricAuth offers the password only. A test that needs a
//    reader runs under tests/harness/private-buses.sh --fprintd (see tests/integration/tst_auth_fingerprint.cpp
//    for enrolling and scanning with the virtual reader).

#include "secrets/BiometricAuth.h"

#include <QString>

#include <optional>

class QWidget;

namespace AuthTestSupport {

// The password the PAM harness accepts for the current user (empty outside pam-env.sh).
QString loginPassword();

// Types `password` into the next password dialog and presses "OK".
void answerNextPasswordDialog(const QString& password);
// Presses "Cancel" on the next password dialog or fingerprint panel.
void cancelNextAuthDialog();
// Presses "Use Login Password" on the next fingerprint panel.
void choosePasswordOnNextFingerprintPanel();

// True once every queued action was taken (within `timeoutMs`, the event loop running meanwhile).
bool waitForQueuedActions(int timeoutMs = 10000);
// Drops actions not yet taken.
void clearQueuedActions();
// How many queued actions are still waiting.
int queuedActions();

// The visible password dialog or fingerprint panel, if any.
QWidget* visibleAuthWindow();
// The reason text shown by the last window an action was taken on.
QString lastReasonShown();

// Runs BiometricAuth::authenticate to the end with the event loop running: nothing on success, else the error.
// A window still up after `timeoutMs` is cancelled and the result is a `failed` error saying so.
std::optional<BiometricAuthError> authenticate(const QString& reason, bool allowPasswordFallback,
                                               int timeoutMs = 30000);

} // namespace AuthTestSupport
