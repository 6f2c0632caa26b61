#pragma once

#include <QList>
#include <QWidget>

class ControlledSwitch;
class ElidedLabel;
class LockedAppsModel;
class MenuCommandRow;
class ProtectedFilesModel;
class QAbstractItemModel;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class ShellCommands;
class VaultStore;
class VaultsModel;

namespace MenuBarViewParts {
class PanelRow;
class TabButton;
} // namespace MenuBarViewParts

// The tray panel's content, 312 wide: the guard's state with its switch, a tab bar counting the locked apps,
// sealed items and folder vaults, the first four entries of the chosen tab with a lock or unlock button each, and
// the four commands. It keeps only the chosen tab; everything else it shows comes from the store, whose change
// signals update the widgets in place. Every action is a store operation or a shell command.
//
// Child object names: "panelHeader", "panelLogo", "guardTitle", "guardSubtitle", "guardSwitch"; "tabBar" with
// "appsTab", "filesTab", "vaultsTab"; "tabContents" with the rows "appRow-<id>", "fileRow-<UUID>",
// "vaultRow-<UUID>" (inside each "rowIcon", "nameLabel", "statusLabel", "stateBadge" and the button
// "lockNowButton", "unlockButton", "relockButton" or "lockButton") or "emptyText"; the commands
// "lockEverythingButton", "openQuietkeepButton", "settingsButton", "quitButton".
class MenuBarView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { apps, files, vaults };
    static constexpr int panelWidth = 312;
    static constexpr int maxRows = 4;

    MenuBarView(VaultStore& store, ShellCommands& commands, QWidget* parent = nullptr);
    ~MenuBarView() override;

    Tab selectedTab() const { return m_tab; }

    // The tab's title ("Apps") and the text shown while its list is empty.
    static QString title(Tab tab);
    static QString emptyText(Tab tab);

private:
    QWidget* buildHeader();
    QWidget* buildTabBar();
    QWidget* buildContents();
    QWidget* buildCommands();

    void updateHeader();
    void updateTabTitles();
    void selectTab(Tab tab);
    QAbstractItemModel* modelOf(Tab tab) const;
    void followModel(QAbstractItemModel* model, Tab tab);
    void syncRows();
    void bindRow(MenuBarViewParts::PanelRow* row, int index);

    VaultStore& m_store;
    ShellCommands& m_commands;
    LockedAppsModel* m_apps;
    ProtectedFilesModel* m_files;
    VaultsModel* m_vaults;
    Tab m_tab = Tab::apps;

    QWidget* m_header = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_subtitle = nullptr;
    ControlledSwitch* m_switch = nullptr;
    QList<MenuBarViewParts::TabButton*> m_tabs;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<MenuBarViewParts::PanelRow*> m_rows;
    QLabel* m_empty = nullptr;
};
