// The app-lock screen and the app picker.
#include "Shot.h"

#include "SampleState.h"
#include "store/VaultStore.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/apps/AppPickerSheet.h"

namespace {

// The sample's unlocked app with an away timer running: "Unlocked • auto-locks in 4m 5s".
void startAwayTimer(VaultStore& store) {
    store.setLockOnAppSwitch(false);
    store.setGracePeriodMinutes(5);
    const QString unlocked = *store.unlockedApps().cbegin();
    store.setAwayRelockDeadline({{unlocked, SampleState::now().addingSeconds(245)}});
}

const Shot filled("app-lock", QSize(660, 540), [](ShotContext& context) {
    startAwayTimer(context.store);
    return new AppLockView(context.store);
});
const Shot empty("app-lock-empty", QSize(660, 540), [](ShotContext& context) {
    context.store.setLockedApps({});
    return new AppLockView(context.store);
});
const Shot picker("app-picker", QSize(), [](ShotContext& context) {
    context.store.refreshInstalledApps();
    return new AppPickerSheet(context.store);
});

} // namespace
