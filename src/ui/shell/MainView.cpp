#include "ui/shell/MainView.h"

#include "store/VaultStore.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/screens/about/AboutStudioView.h"
#include "ui/screens/activity/ActivityLogView.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/files/FileLockView.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/screens/vaults/FolderVaultView.h"
#include "ui/shell/AppearanceMenu.h"
#include "ui/shell/SidebarRow.h"
#include "ui/style/AppTheme.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/OmbrelMidnightBackground.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int windowMinimumWidth = 780;
constexpr int windowMinimumHeight = 520;

// A widget filled with one adaptive brand colour.
class SidebarBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), OmbrelBrand::bgSidebar()); }
    void changeEvent(QEvent* event) override {
        if (KitPainting::isAppearanceChange(event->type()))
            update();
        QWidget::changeEvent(event);
    }
};

// The split view's divider: one pixel of cardStroke.
class DividerHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), OmbrelBrand::bgBase());
        painter.fillRect(rect(), OmbrelBrand::cardStroke());
    }
    void changeEvent(QEvent* event) override {
        if (KitPainting::isAppearanceChange(event->type()))
            update();
        QSplitterHandle::changeEvent(event);
    }
};

class SplitView : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new DividerHandle(orientation(), this); }
};

QString tabKey(SidebarTab tab) {
    switch (tab) {
    case SidebarTab::apps:
        return QStringLiteral("apps");
    case SidebarTab::files:
        return QStringLiteral("files");
    case SidebarTab::vaults:
        return QStringLiteral("vaults");
    case SidebarTab::activity:
        return QStringLiteral("activity");
    case SidebarTab::settings:
        return QStringLiteral("settings");
    case SidebarTab::studio:
        return QStringLiteral("studio");
    }
    return {};
}

} // namespace

QString MainView::rowName(SidebarTab tab) {
    return QStringLiteral("sidebarRow-") + tabKey(tab);
}

MainView::MainView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quietkeep — by Ombrelian"));
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);
    resize(860, 560);

    auto* split = new SplitView(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(buildSidebar(store));

    m_detail = new OmbrelMidnightBackground;
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detailColumn = new QVBoxLayout(m_detail);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    m_detailColumn->setSpacing(0);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarIdealWidth, width() - sidebarIdealWidth});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    showScreenFor(m_selectedTab);
    refreshBadges();
    connect(&store, &VaultStore::lockedAppsChanged, this, &MainView::refreshBadges);
    connect(&store, &VaultStore::protectedFilesChanged, this, &MainView::refreshBadges);
    connect(&store, &VaultStore::vaultsChanged, this, &MainView::refreshBadges);
    connect(&store, &VaultStore::requestedTabRawChanged, this, &MainView::takeTabRequest);
    connect(&store, &VaultStore::showingOnboardingChanged, this, &MainView::followOnboardingFlag);
    // A request left while no main window existed (the tray panel's "Settings...") is taken up now.
    takeTabRequest();
}

MainView::~MainView() {
    if (m_onboarding) {
        disconnect(m_onboarding, nullptr, this, nullptr);
        delete m_onboarding;
    }
}

QWidget* MainView::buildSidebar(VaultStore& store) {
    auto* sidebar = new SidebarBackground;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(2);
    for (const SidebarTab tab : SidebarTabs::allCases()) {
        auto* row = new SidebarRow(SidebarTabs::title(tab), SidebarTabs::symbol(tab), sidebar);
        row->setObjectName(rowName(tab));
        row->setSelected(m_selectedTab == tab);
        connect(row, &SidebarRow::activated, this,
                [this, tab](Qt::KeyboardModifiers modifiers) { rowActivated(tab, modifiers); });
        connect(row, &SidebarRow::stepRequested, this, [this, tab](int step) { stepSelection(tab, step); });
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch(1);
    // The toolbar's appearance menu, at the foot of the sidebar: a row of its own above the screens would cost
    // every screen its height.
    m_appearance = new AppearanceMenuButton(store, sidebar);
    column->addWidget(m_appearance, 0, Qt::AlignLeft);
    return sidebar;
}

SidebarRow* MainView::rowFor(SidebarTab tab) const {
    return m_rows.value(SidebarTabs::allCases().indexOf(tab));
}

void MainView::rowActivated(SidebarTab tab, Qt::KeyboardModifiers modifiers) {
    // As in a list: a Ctrl-click on the selected row clears the selection.
    if (modifiers.testFlag(Qt::ControlModifier) && m_selectedTab == tab)
        setSelectedTab(std::nullopt);
    else
        setSelectedTab(tab);
}

void MainView::stepSelection(SidebarTab from, int step) {
    const QList<SidebarTab>& tabs = SidebarTabs::allCases();
    const int index = std::clamp(int(tabs.indexOf(from)) + step, 0, int(tabs.size()) - 1);
    setSelectedTab(tabs.at(index));
    rowFor(tabs.at(index))->setFocus(Qt::TabFocusReason);
}

void MainView::setSelectedTab(std::optional<SidebarTab> tab) {
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    for (const SidebarTab each : SidebarTabs::allCases())
        rowFor(each)->setSelected(tab == each);
    showScreenFor(tab);
}

QWidget* MainView::buildScreen(std::optional<SidebarTab> tab) {
    switch (tab.value_or(SidebarTab::apps)) {
    case SidebarTab::apps:
        return new AppLockView(m_store);
    case SidebarTab::files:
        return new FileLockView(m_store);
    case SidebarTab::vaults:
        return new FolderVaultView(m_store);
    case SidebarTab::activity:
        return new ActivityLogView(m_store);
    case SidebarTab::settings:
        return new SettingsView(m_store);
    case SidebarTab::studio:
        return new AboutStudioView(QStringLiteral("quietkeep"));
    }
    return nullptr;
}

// The selection's screen, built anew; App Lock stays when only the selection was cleared.
void MainView::showScreenFor(std::optional<SidebarTab> tab) {
    const SidebarTab screenTab = tab.value_or(SidebarTab::apps);
    if (m_screen && screenTab == m_screenTab)
        return;
    if (m_screen) {
        // Later, not now: the old screen may be the sender of what led here.
        m_detailColumn->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenTab = screenTab;
    m_screen = buildScreen(tab);
    m_detailColumn->addWidget(m_screen, 1);
    m_screen->show();
    Q_EMIT screenChanged(m_screen);
}

void MainView::refreshBadges() {
    const QList<LockedApp>& apps = m_store.lockedApps();
    const auto enabled = std::count_if(apps.cbegin(), apps.cend(), [](const LockedApp& app) { return app.isEnabled; });
    auto countIfAny = [](bool any, qint64 count) { return any ? std::optional<qint64>(count) : std::nullopt; };
    rowFor(SidebarTab::apps)->setCount(countIfAny(!apps.isEmpty(), enabled));
    rowFor(SidebarTab::files)
        ->setCount(countIfAny(!m_store.protectedFiles().isEmpty(), m_store.protectedFiles().size()));
    rowFor(SidebarTab::vaults)->setCount(countIfAny(!m_store.vaults().isEmpty(), m_store.vaults().size()));
}

void MainView::takeTabRequest() {
    const std::optional<QString>& raw = m_store.requestedTabRaw();
    if (!raw)
        return;
    const std::optional<SidebarTab> tab = SidebarTabs::fromRaw(*raw);
    if (!tab)
        return;
    setSelectedTab(tab);
    m_store.setRequestedTabRaw(std::nullopt);
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    AppThemeModes::applyToApp(m_store.themeMode());
    if (m_store.showingOnboarding() && !m_onboarding)
        QMetaObject::invokeMethod(this, &MainView::presentOnboarding, Qt::QueuedConnection);
}

void MainView::followOnboardingFlag() {
    if (m_store.showingOnboarding()) {
        if (isVisible())
            presentOnboarding();
        return;
    }
    if (m_onboarding && m_onboarding->isVisible())
        m_onboarding->done(QDialog::Accepted);
}

// The sheet over this window while the flag is set; however it closes, the flag is false afterwards.
void MainView::presentOnboarding() {
    if (!m_store.showingOnboarding() || m_onboarding || !isVisible())
        return;
    auto* sheet = new OnboardingView(m_store, this);
    m_onboarding = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_onboarding == sheet)
            m_onboarding = nullptr;
        sheet->deleteLater();
        if (m_store.showingOnboarding())
            m_store.setShowingOnboarding(false);
    });
    sheet->open();
}

OnboardingView* MainView::onboardingSheet() const {
    return m_onboarding;
}
