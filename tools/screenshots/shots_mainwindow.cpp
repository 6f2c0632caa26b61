// The main window with each section selected, its appearance menu, and the about screen.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/screens/about/AboutStudioView.h"
#include "ui/shell/AppearanceMenu.h"
#include "ui/shell/MainView.h"

#include <QMenu>

namespace {

// The main window over the sample store, in the appearance being rendered, without the first-run sheet.
MainView* mainWindow(ShotContext& context, std::optional<SidebarTab> tab) {
    context.store.setThemeMode(context.dark ? AppThemeMode::dark : AppThemeMode::light);
    context.store.setShowingOnboarding(false);
    auto* window = new MainView(context.store);
    window->setSelectedTab(tab);
    return window;
}

Shot::Build section(std::optional<SidebarTab> tab) {
    return [tab](ShotContext& context) { return mainWindow(context, tab); };
}

const QSize windowSize(860, 560);
const Shot apps("main-apps", windowSize, section(SidebarTab::apps));
const Shot files("main-files", windowSize, section(SidebarTab::files));
const Shot vaults("main-vaults", windowSize, section(SidebarTab::vaults));
const Shot activity("main-activity", windowSize, section(SidebarTab::activity));
const Shot settings("main-settings", windowSize, section(SidebarTab::settings));
const Shot studio("main-studio", windowSize, section(SidebarTab::studio));
const Shot none("main-no-selection", windowSize, section(std::nullopt));
const Shot emptyStore("main-empty", windowSize, [](ShotContext& context) {
    context.store.setLockedApps({});
    context.store.setProtectedFiles({});
    context.store.setVaults({});
    return mainWindow(context, SidebarTab::apps);
});

// The open menu, as its own window (the tool renders windows as they are).
const Shot menu("main-appearance-menu", QSize(), [](ShotContext& context) -> QWidget* {
    context.store.setThemeMode(context.dark ? AppThemeMode::dark : AppThemeMode::light);
    auto* button = new AppearanceMenuButton(context.store);
    QMenu* open = button->appearanceMenu();
    open->setParent(nullptr, open->windowFlags());
    // The menu owns its (hidden) button for the shot.
    button->setParent(open);
    button->hide();
    return open;
});

const Shot about("about-studio", QSize(660, 540),
                 [](ShotContext&) { return new AboutStudioView(QStringLiteral("quietkeep")); });
const Shot aboutOther("about-studio-other-app", QSize(660, 540),
                      [](ShotContext&) { return new AboutStudioView(QStringLiteral("elsewhere")); });

} // namespace
