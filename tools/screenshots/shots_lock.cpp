// The lock prompt: at rest, with a long name, after a cancelled login-password attempt, and after a wrong PIN once
// the wrong PINs in a row call for a wait; the decoy crash alert.
#include "Shot.h"

#include "ui/lock/FakeCrashAlertView.h"
#include "ui/lock/LockOverlayView.h"

#include <QLineEdit>

#include <chrono>

namespace {

LockOverlayView* prompt(LockOverlayView::VerifyPINHandler verify) {
    return new LockOverlayView(QStringLiteral("Text Editor"),
                               QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop"), false, true, {},
                               std::move(verify), {}, QStringLiteral("Login Password"));
}

const Shot atRest("lock-prompt", QSize(), [](ShotContext&) { return prompt({}); });

const Shot waiting("lock-prompt-wait", QSize(), [](ShotContext&) {
    auto* view = prompt([](const QString&) { return LockOverlay::PINVerdict(false, true, std::chrono::seconds(4)); });
    view->findChild<QLineEdit*>()->setText(QStringLiteral("1234"));
    view->submitPIN();
    return view;
});

const Shot longName("lock-prompt-long-name", QSize(), [](ShotContext&) -> QWidget* {
    return new LockOverlayView(QStringLiteral("Text Editor for Very Long Documents and Notes"),
                               QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop"), false, true, {},
                               {}, {}, QStringLiteral("Login Password"));
});

const Shot cancelledPassword("lock-prompt-password-cancelled", QSize(), [](ShotContext&) -> QWidget* {
    auto* view = new LockOverlayView(
        QStringLiteral("Text Editor"), QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop"), true,
        true, []() -> QCoro::Task<bool> { co_return false; }, {}, {}, QStringLiteral("Login Password"));
    view->triggerBiometrics();
    return view;
});

const Shot decoy("lock-decoy", QSize(), [](ShotContext&) -> QWidget* {
    return new FakeCrashAlertView(QStringLiteral("Text Editor"), {}, {});
});

} // namespace
