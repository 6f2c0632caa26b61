// The lock prompt: at rest, and after a wrong PIN once the wrong PINs in a row call for a wait.
#include "Shot.h"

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

} // namespace
