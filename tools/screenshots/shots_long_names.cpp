// The screens with one name of 150 characters among the sample's items: the main window at its minimum size on the
// app lock, file lock and folder vault sections, the app picker and each tab of the tray panel. Rendered again with
// fonts 25 % larger by `quietkeep-screenshots --large-font OUTPUT long-names`.
#include "Shot.h"

#include "SampleState.h"
#include "store/VaultStore.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/shell/MainView.h"

namespace {

const QString longName = QStringLiteral("Quarterly board meeting minutes with the annual budget review and notes "
                                        "from every regional office for the coming year ahead of schedule");
const QString longRun = QString(60, QLatin1Char('W'));

// The sample's lists with a long name first: an unlocked app with the decoy alert, a sealed file in a deep folder,
// a vault.
void addLongNames(VaultStore& store) {
    const QString appID = QStringLiteral("org.example.") + longRun;
    QList<LockedApp> apps = store.lockedApps();
    apps.prepend({appID, longName, QString(), true, true});
    store.setLockedApps(apps);
    store.markAppUnlocked(appID, longName);
    const QString fileName = longName + QStringLiteral(".pdf");
    const QString path = QStringLiteral("/home/sam/Documents/") + longRun + QLatin1Char('/') + fileName;
    QList<ProtectedFileItem> files = store.protectedFiles();
    files.prepend(
        {QUuid::createUuid(), fileName, path, path + QStringLiteral(".qkeep"), false, true, SampleState::now()});
    store.setProtectedFiles(files);
    QList<EncryptedVault> vaults = store.vaults();
    vaults.prepend(
        {QUuid::createUuid(), longName, QStringLiteral("/nonexistent/long.sparsebundle"), 100, SampleState::now()});
    store.setVaults(vaults);
}

Shot::Build section(SidebarTab tab) {
    return [tab](ShotContext& context) {
        addLongNames(context.store);
        context.store.setThemeMode(context.dark ? AppThemeMode::dark : AppThemeMode::light);
        context.store.setShowingOnboarding(false);
        auto* window = new MainView(context.store);
        window->setSelectedTab(tab);
        return window;
    };
}

// The main window's minimum size.
const QSize smallestWindow(780, 520);
const Shot apps("long-names-app-lock", smallestWindow, section(SidebarTab::apps));
const Shot files("long-names-file-lock", smallestWindow, section(SidebarTab::files));
const Shot vaults("long-names-vaults", smallestWindow, section(SidebarTab::vaults));

const Shot picker("long-names-picker", QSize(), [](ShotContext& context) {
    context.store.refreshInstalledApps();
    QList<InstalledAppInfo> installed = context.store.installedApps();
    installed.prepend({QStringLiteral("org.example.") + longRun, longName,
                       QStringLiteral("/usr/share/applications/org.example.") + longRun + QStringLiteral(".desktop")});
    context.store.setInstalledApps(installed);
    auto* sheet = new AppPickerSheet(context.store);
    sheet->resize(sheet->minimumSizeHint());
    return sheet;
});

Shot::Build panel(const char* tab) {
    return [tab](ShotContext& context) {
        addLongNames(context.store);
        return trayPanelShot(context, tab);
    };
}

const Shot panelApps("long-names-panel-apps", QSize(), panel("appsTab"));
const Shot panelFiles("long-names-panel-files", QSize(), panel("filesTab"));
const Shot panelVaults("long-names-panel-vaults", QSize(), panel("vaultsTab"));

} // namespace
