#pragma once

#include "records/LockedApp.h"

#include <QPointer>
#include <QWidget>

class AppPickerSheet;
class CardList;
class EmptyStateView;
class KitButton;
class LockedAppsModel;
class QModelIndex;
class ScreenHeader;
class SearchField;
class SearchFilterModel;
class VaultStore;

// The app lock screen: the locked applications as cards, the guard's switch, "Lock All" and "Add App" with its
// picker sheet. Built anew each time its section is selected, over the store alone; it keeps only the search text
// and the open picker, and follows the store for everything else (the cards' remaining-time lines on its clock
// tick, in place). Pausing the guard or an app and removing an app pass the store's admin gate.
//
// Children: "guardSwitch", "lockAllButton", "addAppButton", "searchField", "appCards", "emptyState"; each card
// "appCard-<id>" holds "appIcon", "nameLabel", "fakeCrashBadge", "statusLabel", "idLabel", "lockNowButton",
// "fakeCrashButton", "protectionSwitch", "removeButton".
class AppLockView : public QWidget {
    Q_OBJECT
public:
    explicit AppLockView(VaultStore& store, QWidget* parent = nullptr);

    // The picker while it is open.
    AppPickerSheet* picker() const;

private:
    friend class AppCard;

    void showStoreState();
    void showSubtitles();
    void addApp();
    void setProtection(const LockedApp& app, bool wanted);
    void removeApp(const LockedApp& app);
    QWidget* makeCard(const QModelIndex& index);
    void updateCard(QWidget* card, const QModelIndex& index);

    VaultStore& m_store;
    LockedAppsModel* m_apps;
    SearchFilterModel* m_filter;
    ScreenHeader* m_header;
    KitButton* m_lockAll;
    QWidget* m_searchRow;
    SearchField* m_search;
    CardList* m_cards;
    EmptyStateView* m_empty;
    QPointer<AppPickerSheet> m_picker;
};
