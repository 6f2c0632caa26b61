// The program's authentication windows and notices: the password dialog, the fingerprint panel, the admin PIN
// prompt (for the quit, say) and a start-up notice.
#include "Shot.h"

#include "ui/auth/AdminPinDialog.h"
#include "ui/auth/AuthDialogs.h"
#include "ui/style/AlertLook.h"

#include <QMessageBox>

namespace {

const Shot password("password-dialog", QSize(), [](ShotContext&) -> QWidget* {
    auto* dialog = new PasswordDialog(QStringLiteral("Unlock Text Editor"));
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
});

const Shot passwordRetry("password-dialog-retry", QSize(), [](ShotContext&) -> QWidget* {
    auto* dialog = new PasswordDialog(QStringLiteral("Unlock Text Editor"));
    dialog->setWindowModality(Qt::NonModal);
    dialog->showRetry(QStringLiteral("Incorrect password. Try again."));
    return dialog;
});

const Shot fingerprint("fingerprint-panel", QSize(), [](ShotContext&) -> QWidget* {
    auto* panel = new FingerprintPanel(QStringLiteral("Unlock Text Editor"), true);
    panel->setWindowModality(Qt::NonModal);
    return panel;
});

const Shot quitPIN("admin-pin-prompt", QSize(), [](ShotContext&) -> QWidget* {
    auto* dialog = new AdminPinDialog(QStringLiteral("Quit Quietkeep"));
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
});

const Shot notice("session-notice", QSize(), [](ShotContext&) -> QWidget* {
    QMessageBox* box = AlertLook::notice(QStringLiteral(
        "The tray panel needs a system tray, and this desktop has none. The main window is the way in: start "
        "Quietkeep again to bring it back."));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    return box;
});

} // namespace
