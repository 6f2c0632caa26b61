#pragma once

#include "ui/shell/SidebarTab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppearanceMenuButton;
class OmbrelMidnightBackground;
class OnboardingView;
class QVBoxLayout;
class SidebarRow;
class VaultStore;

// The main window: a split view of the sidebar with the six sections and the chosen section's screen over the
// window background, the toolbar's appearance menu, and the onboarding sheet while the store's showingOnboarding
// is true. Each selection builds its screen anew over the store. The stored appearance is applied every time the
// window is shown. A tab request (the store's requestedTabRaw) selects its section and is cleared; one stored
// before the window was built is taken up when it is built; a text that names no section stays stored.
//
// Object names: sidebar "sidebar", rows "sidebarRow-apps", "-files", "-vaults", "-activity", "-settings",
// "-studio" (each with its badge "countBadge"); the detail column "detail"; the toolbar "toolbar" with
// "appearanceMenuButton"; the onboarding sheet "onboardingView"; the screens by their own names.
class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinimumWidth = 180;
    static constexpr int sidebarIdealWidth = 200;

    explicit MainView(VaultStore& store, QWidget* parent = nullptr);
    ~MainView() override;

    std::optional<SidebarTab> selectedTab() const { return m_selectedTab; }
    void setSelectedTab(std::optional<SidebarTab> tab);
    SidebarRow* rowFor(SidebarTab tab) const;
    // The screen the detail column shows now.
    QWidget* currentScreen() const { return m_screen; }
    OnboardingView* onboardingSheet() const;
    AppearanceMenuButton* appearanceMenu() const { return m_appearance; }

    static QString rowName(SidebarTab tab); // "sidebarRow-apps", …

Q_SIGNALS:
    // The detail column shows a newly built screen.
    void screenChanged(QWidget* screen);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar(VaultStore& store);
    QWidget* buildScreen(std::optional<SidebarTab> tab);
    void showScreenFor(std::optional<SidebarTab> tab);
    void rowActivated(SidebarTab tab, Qt::KeyboardModifiers modifiers);
    void stepSelection(SidebarTab from, int step);
    void refreshBadges();
    void takeTabRequest();
    void followOnboardingFlag();
    void presentOnboarding();

    VaultStore& m_store;
    std::optional<SidebarTab> m_selectedTab = SidebarTab::apps;
    QList<SidebarRow*> m_rows;
    OmbrelMidnightBackground* m_detail = nullptr;
    QVBoxLayout* m_detailColumn = nullptr;
    AppearanceMenuButton* m_appearance = nullptr;
    QWidget* m_screen = nullptr;
    // The section whose screen is shown: App Lock also for no selection.
    SidebarTab m_screenTab = SidebarTab::apps;
    QPointer<OnboardingView> m_onboarding;
};
