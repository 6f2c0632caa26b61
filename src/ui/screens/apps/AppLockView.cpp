#include "ui/screens/apps/AppLockView.h"

#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/models/LockedAppsModel.h"
#include "ui/models/SearchFilterModel.h"
#include "ui/screens/apps/AppIconView.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/CardList.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/SearchField.h"
#include "ui/style/StoreTask.h"
#include "ui/style/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int iconSide = 36;
constexpr qreal symbolSide = 14;
const QString fakeCrashHelp =
    QStringLiteral("Fake Crash Mode: shows 'quit unexpectedly' alert. Hold Alt + click Reopen to unlock.");
} // namespace

// One locked app: icon, name with the decoy badge, status line, and its controls. It keeps the copy of the record
// it shows; every action hands that copy to the store.
class AppCard : public CardFrame {
public:
    AppCard(AppLockView& view, const LockedApp& app) : CardFrame(13), m_app(app) {
        setObjectName(QStringLiteral("appCard-") + app.id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        m_icon = new AppIconView(app.appPath, iconSide, this);
        m_icon->setObjectName(QStringLiteral("appIcon"));
        row->addWidget(m_icon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* line1 = new QHBoxLayout;
        line1->setSpacing(6);
        m_name = new ElidedLabel(app.name, TextStyles::font(TextStyles::Style::body, QFont::DemiBold),
                                 &OmbrelBrand::primaryText, this);
        m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_name->setObjectName(QStringLiteral("nameLabel"));
        line1->addWidget(m_name);
        m_badge =
            new CapsuleBadge(QStringLiteral("FAKE CRASH"), TextStyles::system(9, QFont::Bold), QMargins(6, 2, 6, 2),
                             ColorRef(&SystemColors::orange, 0.2), &SystemColors::orange, this);
        m_badge->setObjectName(QStringLiteral("fakeCrashBadge"));
        line1->addWidget(m_badge);
        line1->addStretch(1);
        texts->addLayout(line1);
        auto* line2 = new QHBoxLayout;
        line2->setSpacing(6);
        const QFont caption = TextStyles::font(TextStyles::Style::caption);
        // The status keeps its width while the identifier gives way.
        m_status = new ElidedLabel(QString(), caption, ColorRef(), this);
        m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_status->setObjectName(QStringLiteral("statusLabel"));
        line2->addWidget(m_status);
        m_idLabel = new ElidedLabel(QStringLiteral("• ") + app.id, caption, &OmbrelBrand::subtleText, this);
        m_idLabel->setObjectName(QStringLiteral("idLabel"));
        line2->addWidget(m_idLabel, 1);
        texts->addLayout(line2);
        row->addLayout(texts, 1);

        m_lockNow = new KitButton(QStringLiteral("Lock Now"), ButtonStyles::bordered(ControlSize::small), this);
        m_lockNow->setObjectName(QStringLiteral("lockNowButton"));
        row->addWidget(m_lockNow);
        m_fakeCrash = new KitButton(QString(), QString(), ButtonLook(), this);
        m_fakeCrash->setObjectName(QStringLiteral("fakeCrashButton"));
        m_fakeCrash->setHelp(fakeCrashHelp);
        row->addWidget(m_fakeCrash);
        m_protection = new ControlledSwitch(ControlledSwitch::Size::regular, this);
        m_protection->setObjectName(QStringLiteral("protectionSwitch"));
        m_protection->setAccessibleName(QStringLiteral("Protect ") + app.name);
        row->addWidget(m_protection);
        m_remove = new KitButton(QString(), QStringLiteral("trash"),
                                 ButtonStyles::plainIcon(symbolSide, &OmbrelBrand::mutedText), this);
        m_remove->setObjectName(QStringLiteral("removeButton"));
        m_remove->setHelp(QStringLiteral("Remove from protected apps"));
        row->addWidget(m_remove);

        VaultStore& store = view.m_store;
        connect(m_lockNow, &QPushButton::clicked, this, [this, &store] { store.relockSingleApp(m_app.id, true); });
        connect(m_fakeCrash, &QPushButton::clicked, this, [this, &store] { store.toggleFakeCrash(m_app); });
        connect(m_protection, &ControlledSwitch::toggleRequested, this,
                [this, &view](bool wanted) { view.setProtection(m_app, wanted); });
        connect(m_remove, &QPushButton::clicked, this, [this, &view] { view.removeApp(m_app); });
    }

    void showApp(const LockedApp& app, bool unlocked, const std::optional<QString>& remaining) {
        m_app = app;
        m_icon->setDesktopEntry(app.appPath);
        m_name->setText(app.name);
        m_badge->setVisible(app.fakeCrashEnabled);
        m_idLabel->setText(QStringLiteral("• ") + app.id);
        if (!app.isEnabled) {
            m_status->setText(QStringLiteral("Paused"));
            followColor(m_status, QPalette::WindowText, &OmbrelBrand::mutedText);
        } else if (remaining) {
            m_status->setText(*remaining);
            followColor(m_status, QPalette::WindowText, &OmbrelBrand::success);
        } else {
            m_status->setText(QStringLiteral("Locked"));
            followColor(m_status, QPalette::WindowText, &OmbrelBrand::accentSoft);
        }
        m_lockNow->setVisible(unlocked);
        m_fakeCrash->setLook(app.fakeCrashEnabled ? ButtonStyles::plainIcon(symbolSide, &SystemColors::orange)
                                                  : ButtonStyles::plainIcon(symbolSide, &OmbrelBrand::mutedText));
        m_fakeCrash->setSymbol(app.fakeCrashEnabled ? QStringLiteral("exclamationmark.triangle.fill")
                                                    : QStringLiteral("exclamationmark.triangle"));
        m_protection->setOn(app.isEnabled);
    }

private:
    LockedApp m_app;
    AppIconView* m_icon;
    ElidedLabel* m_name;
    CapsuleBadge* m_badge;
    ElidedLabel* m_status;
    ElidedLabel* m_idLabel;
    KitButton* m_lockNow;
    KitButton* m_fakeCrash;
    ControlledSwitch* m_protection;
    KitButton* m_remove;
};

AppLockView::AppLockView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_apps(new LockedAppsModel(store, this)),
      m_filter(new SearchFilterModel({LockedAppsModel::NameRole, LockedAppsModel::IdRole}, this)) {
    setObjectName(QStringLiteral("appLockView"));
    m_filter->setSourceModel(m_apps);

    m_header = new ScreenHeader(QStringLiteral("App Lock"), QString());
    auto* guard = new ControlledSwitch(ControlledSwitch::Size::small);
    guard->setObjectName(QStringLiteral("guardSwitch"));
    guard->setLabel(QStringLiteral("Guard"));
    guard->follow(&store, &VaultStore::isGuardActiveChanged, [&store] { return store.isGuardActive(); });
    m_header->addAction(guard);
    m_lockAll = new KitButton(QStringLiteral("Lock All"), QStringLiteral("lock.fill"), ButtonStyles::bordered());
    m_lockAll->setObjectName(QStringLiteral("lockAllButton"));
    m_header->addAction(m_lockAll);
    auto* add = new KitButton(QStringLiteral("Add App"), QStringLiteral("plus"),
                              ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent));
    add->setObjectName(QStringLiteral("addAppButton"));
    m_header->addAction(add);
    QVBoxLayout* column = m_header->frame(this);

    m_searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(18, 12, 18, 0);
    m_search = new SearchField(QStringLiteral("Search locked apps..."), m_searchRow);
    searchLayout->addWidget(m_search);
    column->addWidget(m_searchRow);

    m_cards = new CardList(this);
    m_cards->setObjectName(QStringLiteral("appCards"));
    m_cards->setModel(
        m_apps, [this](const QModelIndex& index) { return makeCard(index); },
        [this](QWidget* card, const QModelIndex& index) { updateCard(card, index); }, m_filter);
    column->addWidget(m_cards, 1);

    m_empty = new EmptyStateView(QStringLiteral("lock.shield"), QStringLiteral("No Locked Apps Yet"), QString(), this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    KitButton* emptyAdd = m_empty->setAction(QStringLiteral("Add Application"));
    column->addWidget(m_empty, 1);

    connect(guard, &ControlledSwitch::toggleRequested, this,
            [this](bool wanted) { startStoreTask(this, m_store.setGuardActiveProtected(wanted)); });
    connect(m_lockAll, &QPushButton::clicked, this, [this] { m_store.lockAllApps(false); });
    connect(add, &QPushButton::clicked, this, &AppLockView::addApp);
    connect(emptyAdd, &QPushButton::clicked, this, &AppLockView::addApp);
    connect(m_search, &SearchField::textChanged, m_filter, &SearchFilterModel::setQuery);
    connect(&store, &VaultStore::lockedAppsChanged, this, &AppLockView::showStoreState);
    connect(&store, &VaultStore::isGuardActiveChanged, this, &AppLockView::showSubtitles);
    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, &AppLockView::showSubtitles);
    showStoreState();
    showSubtitles();
}

AppPickerSheet* AppLockView::picker() const {
    return m_picker;
}

void AppLockView::showStoreState() {
    const bool empty = m_store.lockedApps().isEmpty();
    m_lockAll->setEnabled(!empty);
    m_searchRow->setVisible(!empty);
    m_cards->setVisible(!empty);
    m_empty->setVisible(empty);
}

void AppLockView::showSubtitles() {
    const QString label = BiometryLabel::instance().text();
    m_header->setSubtitle(m_store.isGuardActive()
                              ? QStringLiteral("Guard active — protected apps require ") + label + QLatin1Char('.')
                              : QStringLiteral("Guard paused — apps will open without prompting."));
    m_empty->setText(QStringLiteral("Add any app to require ") + label + QStringLiteral(" before opening."));
}

void AppLockView::addApp() {
    m_store.refreshInstalledApps();
    if (m_picker)
        return;
    m_picker = new AppPickerSheet(m_store, this);
    m_picker->open();
}

void AppLockView::setProtection(const LockedApp& app, bool wanted) {
    if (wanted) {
        m_store.toggleApp(app);
        return;
    }
    startStoreTask(this, [&store = m_store, app](QPointer<AppLockView>) -> QCoro::Task<> {
        const QString reason = QStringLiteral("Pause protection for ") + app.name;
        QCoro::Task<bool> gate = store.authenticateAdminAction(reason);
        const bool allowed = co_await gate;
        if (allowed)
            store.toggleApp(app);
    });
}

void AppLockView::removeApp(const LockedApp& app) {
    startStoreTask(this, [&store = m_store, app](QPointer<AppLockView>) -> QCoro::Task<> {
        const QString reason = QStringLiteral("Remove ") + app.name + QStringLiteral(" from Quietkeep");
        QCoro::Task<bool> gate = store.authenticateAdminAction(reason);
        const bool allowed = co_await gate;
        if (allowed)
            store.removeLockedApp(app);
    });
}

QWidget* AppLockView::makeCard(const QModelIndex& index) {
    auto* card = new AppCard(*this, m_apps->record(index.row()));
    updateCard(card, index);
    return card;
}

void AppLockView::updateCard(QWidget* card, const QModelIndex& index) {
    const QVariant remaining = index.data(LockedAppsModel::RemainingTextRole);
    static_cast<AppCard*>(card)->showApp(m_apps->record(index.row()),
                                         index.data(LockedAppsModel::IsUnlockedRole).toBool(),
                                         remaining.isNull() ? std::nullopt : std::optional(remaining.toString()));
}
