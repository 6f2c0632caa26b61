// The settings screen and the PIN sheet.
#include "Shot.h"

#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "ui/screens/settings/SetPINSheet.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/style/KitButton.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The first screenful, as the window shows it with the default settings and no PIN.
const Shot screen("settings", QSize(660, 540), [](ShotContext& context) {
    PINManager::clearPIN();
    return new SettingsView(context.store);
});

// The whole form with every optional row: a PIN, the away timer and a backup result.
const Shot whole("settings-full", QSize(660, 980), [](ShotContext& context) {
    PINManager::setPIN(QStringLiteral("2468"));
    context.store.setLockOnAppSwitch(false);
    context.store.setGracePeriodMinutes(5);
    context.store.setIdleAutoLockMinutes(15);
    auto* view = new SettingsView(context.store);
    auto* message = view->findChild<QLabel*>("recoveryMessageLabel");
    message->setText(
        QStringLiteral("Recovery key saved to Quietkeep-Recovery.qkkey. Store it offline or in a password manager."));
    message->show();
    return view;
});

const Shot pinSheet("pin-sheet", QSize(), [](ShotContext&) { return new SetPINSheet({}); });

const Shot pinSheetError("pin-sheet-error", QSize(), [](ShotContext&) {
    auto* sheet = new SetPINSheet({});
    sheet->findChild<QLineEdit*>("pinField")->setText("246");
    sheet->findChild<QLineEdit*>("confirmField")->setText("246");
    sheet->findChild<KitButton*>("saveButton")->click();
    return sheet;
});

} // namespace
