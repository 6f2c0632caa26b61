// The tray panel: each tab over the sample state, the guard paused, and empty lists.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QAbstractButton>

namespace {

// The commands do nothing here.
class NoCommands : public ShellCommands {
public:
    void lockEverythingNow() override {}
    void openMainWindow() override {}
    void openSettings() override {}
    void requestQuit() override {}
};

} // namespace

QWidget* trayPanelShot(ShotContext& context, const char* tab) {
    static NoCommands commands;
    auto* window = new TrayPanelWindow;
    auto* view = new MenuBarView(context.store, commands);
    view->findChild<QAbstractButton*>(QString::fromLatin1(tab))->click();
    window->setContent(view);
    return window;
}

namespace {

QWidget* panel(ShotContext& context, const char* tab) {
    return trayPanelShot(context, tab);
}

const Shot apps("panel-apps", QSize(), [](ShotContext& context) { return panel(context, "appsTab"); });
const Shot files("panel-files", QSize(), [](ShotContext& context) { return panel(context, "filesTab"); });
const Shot vaults("panel-vaults", QSize(), [](ShotContext& context) { return panel(context, "vaultsTab"); });
const Shot paused("panel-paused", QSize(), [](ShotContext& context) {
    context.store.setIsGuardActive(false);
    return panel(context, "appsTab");
});
const Shot empty("panel-empty", QSize(), [](ShotContext& context) {
    context.store.setLockedApps({});
    context.store.setUseTouchID(false);
    context.store.setLockOnAppSwitch(false);
    return panel(context, "appsTab");
});

} // namespace
