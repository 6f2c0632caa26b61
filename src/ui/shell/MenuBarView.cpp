#include "ui/shell/MenuBarView.h"

#include "records/Text.h"
#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/models/LockedAppsModel.h"
#include "ui/models/ProtectedFilesModel.h"
#include "ui/models/VaultsModel.h"
#include "ui/shell/MenuCommandRow.h"
#include "ui/shell/ShellCommands.h"
#include "ui/style/Animations.h"
#include "ui/style/ApplicationIcon.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/KitButton.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/StoreTask.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int iconSide = 24;
constexpr int logoSide = 30;

QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// The header's card: a diagonal gradient from the guard's colour to indigo, with a border in the guard's colour.
class HeaderCard : public CardFrame {
public:
    explicit HeaderCard(QWidget* parent) : CardFrame(13, parent) {}

    void setGuardActive(bool active) {
        m_active = active;
        setStroke(ColorRef(active ? &OmbrelBrand::accent : &OmbrelBrand::cardStroke, 0.4));
    }

protected:
    void paintFill(QPainter& painter, const QPainterPath& shape, const QColor&) override {
        QLinearGradient gradient(QPointF(rect().topLeft()), QPointF(rect().bottomRight()) + QPointF(1, 1));
        gradient.setColorAt(0, withOpacity(m_active ? OmbrelBrand::accent() : SystemColors::gray(), 0.18));
        gradient.setColorAt(1, withOpacity(SystemColors::indigo(), 0.1));
        painter.fillPath(shape, gradient);
    }

private:
    bool m_active = true;
};

// The program's picture in a rounded square, or the shield symbol where the picture cannot be loaded.
class LogoView : public QWidget {
public:
    explicit LogoView(QWidget* parent) : QWidget(parent), m_picture(QStringLiteral(":/QuietkeepIcon.png")) {
        setObjectName(QStringLiteral("panelLogo"));
        setFixedSize(logoSide, logoSide);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(withOpacity(OmbrelBrand::accent(), 0.35));
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 2);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(KitPainting::shape(QRectF(rect()), 8));
        if (!m_picture.isNull()) {
            // Scaled to fill the square; what overhangs is cut off.
            const QSizeF scaled = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            painter.drawImage(target, m_picture);
            return;
        }
        const int side = qRound(TextStyles::designSize(TextStyles::Style::title3));
        const QImage glyph = SymbolIcons::image(QStringLiteral("lock.shield.fill"), side, OmbrelBrand::accentSoft(),
                                                QColor(), devicePixelRatioF());
        painter.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), glyph);
    }

    void changeEvent(QEvent* event) override {
        if (KitPainting::isAppearanceChange(event->type()))
            update();
        QWidget::changeEvent(event);
    }

private:
    QImage m_picture;
};

} // namespace

namespace MenuBarViewParts {

// One tab of the tab bar: a radio button to assistive technology. Its accent fill and white text fade in when it
// is selected and out when another one is.
class TabButton : public QAbstractButton {
public:
    TabButton(MenuBarView::Tab tab, QWidget* parent) : QAbstractButton(parent), m_tab(tab) {
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(TextStyles::system(11.5, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    MenuBarView::Tab tab() const { return m_tab; }

    void setSelected(bool selected) {
        setChecked(selected);
        const qreal target = selected ? 1.0 : 0.0;
        if (!isVisible()) {
            Animations::stop(this, "selection");
            m_selection = target;
            update();
            return;
        }
        Animations::animate(this, "selection", m_selection, target, Animations::quick, [this](const QVariant& value) {
            m_selection = value.toReal();
            update();
        });
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 8, metrics.height() + 10);
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        if (m_selection > 0)
            KitPainting::fillAndStroke(painter, area, 7, withOpacity(OmbrelBrand::accent(), m_selection), QColor());
        if (KitPainting::showsFocusRing(this))
            KitPainting::paintFocusRing(painter, area, 7);
        painter.setFont(font());
        painter.setPen(mix(OmbrelBrand::mutedText(), Qt::white, m_selection));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

    void changeEvent(QEvent* event) override {
        if (KitPainting::isAppearanceChange(event->type()))
            update();
        QAbstractButton::changeEvent(event);
    }

private:
    MenuBarView::Tab m_tab;
    qreal m_selection = 0;
};

// One entry of the chosen list: an icon, the name over a status line, and at the trailing edge a state badge or
// a small capsule button. Bound again to whichever record takes its place; only what differs is changed.
class PanelRow : public QWidget {
public:
    PanelRow(MenuBarView::Tab kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 3, 0, 3);
        layout->setSpacing(9);
        if (kind == MenuBarView::Tab::apps) {
            m_appIcon = new QLabel(this);
            m_appIcon->setObjectName(QStringLiteral("rowIcon"));
            m_appIcon->setFixedSize(iconSide, iconSide);
            layout->addWidget(m_appIcon);
        } else {
            auto* tile = new CardFrame(6, this);
            tile->setFill(ColorRef(&OmbrelBrand::accent, 0.14));
            tile->setStroke(ColorRef());
            tile->setFixedSize(iconSide, iconSide);
            auto* centre = new QHBoxLayout(tile);
            centre->setContentsMargins(0, 0, 0, 0);
            m_symbol = new SymbolView(QString(), kind == MenuBarView::Tab::files ? 15 : 14, ColorRef(), tile);
            m_symbol->setObjectName(QStringLiteral("rowIcon"));
            centre->addWidget(m_symbol, 0, Qt::AlignCenter);
            layout->addWidget(tile);
        }

        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(1);
        m_name = new ElidedLabel(QString(), TextStyles::system(12.5, QFont::DemiBold), &OmbrelBrand::primaryText, this);
        m_name->setObjectName(QStringLiteral("nameLabel"));
        m_name->setKeepsExtension(kind == MenuBarView::Tab::files);
        m_status = new ElidedLabel(QString(), TextStyles::system(10.5), &OmbrelBrand::mutedText, this);
        m_status->setObjectName(QStringLiteral("statusLabel"));
        texts->addWidget(m_name);
        texts->addWidget(m_status);
        layout->addLayout(texts, 1);

        if (kind == MenuBarView::Tab::apps) {
            m_badge = new CapsuleBadge(QString(), TextStyles::system(10.5, QFont::DemiBold), QMargins(8, 3, 8, 3),
                                       ColorRef(&OmbrelBrand::accent, 0.14), &OmbrelBrand::accentSoft, this);
            m_badge->setObjectName(QStringLiteral("stateBadge"));
            layout->addWidget(m_badge);
        }
        m_button = new KitButton(QString(), ButtonStyles::pill(true), this);
        layout->addWidget(m_button);
        connect(m_button, &QAbstractButton::clicked, this, [this] {
            // A copy: the operation's first steps rebind the row, which replaces m_action.
            const std::function<void()> action = m_action;
            if (action)
                action();
        });
    }

    MenuBarView::Tab kind() const { return m_kind; }

    void setName(const QString& name) {
        if (m_name->text() != name)
            m_name->setText(name);
    }

    void setStatus(const QString& text, ColorRef colour) {
        if (m_status->text() != text)
            m_status->setText(text);
        followColor(m_status, QPalette::WindowText, colour);
    }

    // The application's icon, read again only when its desktop entry changes.
    void setAppIcon(const QString& desktopEntry) {
        if (m_iconEntry && *m_iconEntry == desktopEntry)
            return;
        m_iconEntry = desktopEntry;
        m_appIcon->setPixmap(
            ApplicationIcon::forDesktopEntry(desktopEntry).pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    }

    void setSymbol(const QString& symbol, ColorRef colour) {
        m_symbol->setSymbol(symbol);
        m_symbol->setColor(colour);
    }

    // The trailing control: a badge with `badge`, or else the button.
    void setBadge(const QString& badge) {
        m_badge->setText(badge);
        m_badge->show();
        m_button->hide();
        m_action = nullptr;
    }

    void setButton(const QString& name, const QString& title, bool accent, std::function<void()> action) {
        m_button->setObjectName(name);
        if (m_button->title() != title || m_accent != accent) {
            m_button->setTitle(title);
            m_button->setLook(ButtonStyles::pill(accent));
            m_accent = accent;
        }
        m_action = std::move(action);
        m_button->show();
        if (m_badge)
            m_badge->hide();
    }

private:
    MenuBarView::Tab m_kind;
    QLabel* m_appIcon = nullptr;
    std::optional<QString> m_iconEntry;
    SymbolView* m_symbol = nullptr;
    ElidedLabel* m_name;
    ElidedLabel* m_status;
    CapsuleBadge* m_badge = nullptr;
    KitButton* m_button;
    bool m_accent = true;
    std::function<void()> m_action;
};

} // namespace MenuBarViewParts

using MenuBarViewParts::PanelRow;
using MenuBarViewParts::TabButton;

MenuBarView::MenuBarView(VaultStore& store, ShellCommands& commands, QWidget* parent)
    : QWidget(parent), m_store(store), m_commands(commands), m_apps(new LockedAppsModel(store, this)),
      m_files(new ProtectedFilesModel(store, this)), m_vaults(new VaultsModel(store, this)) {
    setObjectName(QStringLiteral("menuBarView"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    followColor(this, QPalette::Window, &OmbrelBrand::bgBase);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    column->addWidget(buildTabBar());
    column->addWidget(buildContents());
    column->addWidget(buildCommands());

    for (auto changed :
         {&VaultStore::isGuardActiveChanged, &VaultStore::useTouchIDChanged, &VaultStore::lockOnAppSwitchChanged})
        connect(&store, changed, this, &MenuBarView::updateHeader);
    for (auto changed :
         {&VaultStore::lockedAppsChanged, &VaultStore::protectedFilesChanged, &VaultStore::vaultsChanged})
        connect(&store, changed, this, &MenuBarView::updateTabTitles);
    // The biometry label is named by the subtitle and the locked apps' status.
    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, [this] {
        updateHeader();
        if (m_tab == Tab::apps)
            syncRows();
    });
    followModel(m_apps, Tab::apps);
    followModel(m_files, Tab::files);
    followModel(m_vaults, Tab::vaults);

    updateHeader();
    updateTabTitles();
    selectTab(Tab::apps);
}

MenuBarView::~MenuBarView() = default;

QString MenuBarView::title(Tab tab) {
    switch (tab) {
    case Tab::apps:
        return QStringLiteral("Apps");
    case Tab::files:
        return QStringLiteral("Files");
    case Tab::vaults:
        return QStringLiteral("Vaults");
    }
    return {};
}

QString MenuBarView::emptyText(Tab tab) {
    switch (tab) {
    case Tab::apps:
        return QStringLiteral("No locked apps yet");
    case Tab::files:
        return QStringLiteral("No locked .qkeep files yet");
    case Tab::vaults:
        return QStringLiteral("No Folder Vaults yet");
    }
    return {};
}

QWidget* MenuBarView::buildHeader() {
    auto* header = new HeaderCard(this);
    m_header = header;
    header->setObjectName(QStringLiteral("panelHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(11);
    row->addWidget(new LogoView(header));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new ElidedLabel(QString(), TextStyles::system(13.5, QFont::Bold), &OmbrelBrand::primaryText, header);
    m_title->setObjectName(QStringLiteral("guardTitle"));
    m_subtitle = new ElidedLabel(QString(), TextStyles::system(11), &OmbrelBrand::mutedText, header);
    m_subtitle->setObjectName(QStringLiteral("guardSubtitle"));
    // Cut rather than pushing the switch out of the fixed-width panel under a large font.
    for (ElidedLabel* label : {m_title, m_subtitle}) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    row->addLayout(texts);
    row->addStretch(1);

    m_switch = new ControlledSwitch(ControlledSwitch::Size::small, header);
    m_switch->setObjectName(QStringLiteral("guardSwitch"));
    m_switch->setTint(&OmbrelBrand::accent);
    m_switch->follow(&m_store, &VaultStore::isGuardActiveChanged, [this] { return m_store.isGuardActive(); });
    connect(m_switch, &ControlledSwitch::toggleRequested, this,
            [this](bool wanted) { startStoreTask(this, m_store.setGuardActiveProtected(wanted)); });
    row->addWidget(m_switch);
    return header;
}

QWidget* MenuBarView::buildTabBar() {
    auto* bar = new CardFrame(9, this);
    bar->setObjectName(QStringLiteral("tabBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    const std::pair<Tab, const char*> tabs[] = {
        {Tab::apps, "appsTab"}, {Tab::files, "filesTab"}, {Tab::vaults, "vaultsTab"}};
    for (const auto& [tab, name] : tabs) {
        auto* button = new TabButton(tab, bar);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, [this, tab = tab] { selectTab(tab); });
        row->addWidget(button, 1);
        m_tabs.append(button);
    }
    return bar;
}

QWidget* MenuBarView::buildContents() {
    auto* contents = new CardFrame(12, this);
    contents->setObjectName(QStringLiteral("tabContents"));
    m_rowsLayout = new QVBoxLayout(contents);
    m_rowsLayout->setContentsMargins(10, 10, 10, 10);
    m_rowsLayout->setSpacing(6);
    m_empty = TextStyles::label(QString(), TextStyles::system(12), &OmbrelBrand::mutedText, contents);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 10, 0, 10);
    m_rowsLayout->addWidget(m_empty);
    return contents;
}

QWidget* MenuBarView::buildCommands() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    struct Command {
        const char* name;
        const char* symbol;
        const char* title;
        const char* shortcut;
        bool isPrimary;
        bool isDestructive;
        void (ShellCommands::*run)();
    };
    // Shortcut labels only: none of them is registered.
    const Command commands[] = {
        {"lockEverythingButton", "lock.fill", "Lock Everything Now", "Ctrl+Shift+L", true, false,
         &ShellCommands::lockEverythingNow},
        {"openQuietkeepButton", "arrow.up.forward.app", "Open Quietkeep", "Ctrl+O", false, false,
         &ShellCommands::openMainWindow},
        {"settingsButton", "gearshape.fill", "Settings...", "Ctrl+,", false, false, &ShellCommands::openSettings},
        {"quitButton", "power", "Quit Quietkeep", "Ctrl+Q", false, true, &ShellCommands::requestQuit},
    };
    for (const Command& command : commands) {
        auto* row =
            new MenuCommandRow(QString::fromLatin1(command.symbol), QString::fromLatin1(command.title),
                               QString::fromLatin1(command.shortcut), command.isPrimary, command.isDestructive, box);
        row->setObjectName(QString::fromLatin1(command.name));
        connect(row, &QAbstractButton::clicked, this, [this, run = command.run] { (m_commands.*run)(); });
        column->addWidget(row);
    }
    return box;
}

void MenuBarView::updateHeader() {
    const bool active = m_store.isGuardActive();
    static_cast<HeaderCard*>(m_header)->setGuardActive(active);
    const QString title = active ? QStringLiteral("Guard Active") : QStringLiteral("Guard Paused");
    m_title->setText(title);
    m_switch->setAccessibleName(title);
    if (!active) {
        m_subtitle->setText(QStringLiteral("Protected apps open freely"));
        return;
    }
    const QString unlock = m_store.useTouchID() ? BiometryLabel::instance().text() : QStringLiteral("PIN");
    const QString mode = m_store.lockOnAppSwitch() ? QStringLiteral("Lock on switch") : QStringLiteral("Manual lock");
    m_subtitle->setText(unlock + QStringLiteral(" \u2022 ") + mode);
}

void MenuBarView::updateTabTitles() {
    // Every entry counts: paused apps, opened items and vaults not mounted too.
    const qsizetype counts[] = {m_store.lockedApps().size(), m_store.protectedFiles().size(), m_store.vaults().size()};
    for (TabButton* button : std::as_const(m_tabs))
        button->setText(title(button->tab()) + QStringLiteral(" (") + QString::number(counts[int(button->tab())]) +
                        QLatin1Char(')'));
}

void MenuBarView::selectTab(Tab tab) {
    const bool changed = tab != m_tab || m_rows.isEmpty();
    m_tab = tab;
    for (TabButton* button : std::as_const(m_tabs))
        button->setSelected(button->tab() == tab);
    if (!changed)
        return;
    qDeleteAll(m_rows);
    m_rows.clear();
    m_empty->setText(emptyText(tab));
    syncRows();
}

QAbstractItemModel* MenuBarView::modelOf(Tab tab) const {
    switch (tab) {
    case Tab::apps:
        return m_apps;
    case Tab::files:
        return m_files;
    case Tab::vaults:
        return m_vaults;
    }
    return m_apps;
}

void MenuBarView::followModel(QAbstractItemModel* model, Tab tab) {
    const auto sync = [this, tab] {
        if (tab == m_tab)
            syncRows();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, sync);
    connect(model, &QAbstractItemModel::rowsRemoved, this, sync);
    connect(model, &QAbstractItemModel::rowsMoved, this, sync);
    connect(model, &QAbstractItemModel::modelReset, this, sync);
    connect(model, &QAbstractItemModel::layoutChanged, this, sync);
    connect(model, &QAbstractItemModel::dataChanged, this, [this, tab](const QModelIndex& first) {
        if (tab == m_tab && first.row() < maxRows)
            syncRows();
    });
}

void MenuBarView::syncRows() {
    const int shown = qMin(maxRows, modelOf(m_tab)->rowCount());
    while (m_rows.size() > shown)
        delete m_rows.takeLast();
    while (m_rows.size() < shown) {
        auto* row = new PanelRow(m_tab, this);
        m_rowsLayout->insertWidget(int(m_rows.size()), row);
        m_rows.append(row);
    }
    for (int i = 0; i < shown; ++i)
        bindRow(m_rows.at(i), i);
    m_empty->setVisible(shown == 0);
}

void MenuBarView::bindRow(PanelRow* row, int index) {
    switch (row->kind()) {
    case Tab::apps: {
        const LockedApp& app = m_apps->record(index);
        const bool unlocked = m_apps->index(index).data(LockedAppsModel::IsUnlockedRole).toBool();
        row->setObjectName(QStringLiteral("appRow-") + app.id);
        row->setName(app.name);
        row->setAppIcon(app.appPath);
        if (unlocked) {
            row->setStatus(QStringLiteral("Unlocked"), &OmbrelBrand::success);
            const QString id = app.id;
            row->setButton(QStringLiteral("lockNowButton"), QStringLiteral("Lock Now"), true,
                           [this, id] { m_store.relockSingleApp(id, true); });
        } else {
            row->setStatus(app.isEnabled ? QStringLiteral("Locked \u2022 ") + BiometryLabel::instance().text()
                                         : QStringLiteral("Paused"),
                           &OmbrelBrand::mutedText);
            row->setBadge(app.isEnabled ? QStringLiteral("Locked") : QStringLiteral("Off"));
        }
        return;
    }
    case Tab::files: {
        // The button acts on the item as the row shows it.
        const ProtectedFileItem item = m_files->record(index);
        row->setObjectName(QStringLiteral("fileRow-") + uuidText(item.id));
        row->setName(item.originalName);
        row->setSymbol(ProtectedFilesModel::symbolFor(item),
                       item.isLocked ? ColorRef(&OmbrelBrand::accentSoft) : ColorRef(&OmbrelBrand::success));
        if (item.isLocked) {
            row->setStatus(QStringLiteral("AES-256-GCM (.qkeep)"), &OmbrelBrand::mutedText);
            row->setButton(QStringLiteral("unlockButton"), QStringLiteral("Unlock"), false,
                           [this, item] { startStoreTask(this, m_store.unlockProtectedFile(item)); });
        } else {
            row->setStatus(QStringLiteral("Unlocked in file manager"), &OmbrelBrand::success);
            row->setButton(QStringLiteral("relockButton"), QStringLiteral("Re-lock"), true,
                           [this, item] { startStoreTask(this, m_store.relockProtectedFile(item)); });
        }
        return;
    }
    case Tab::vaults: {
        const EncryptedVault vault = m_vaults->record(index);
        const bool mounted = m_vaults->index(index).data(VaultsModel::IsMountedRole).toBool();
        row->setObjectName(QStringLiteral("vaultRow-") + uuidText(vault.id));
        row->setName(vault.name);
        row->setSymbol(mounted ? QStringLiteral("folder.fill") : QStringLiteral("lock.fill"),
                       mounted ? ColorRef(&OmbrelBrand::success) : ColorRef(&OmbrelBrand::accentSoft));
        if (mounted) {
            row->setStatus(QStringLiteral("Mounted in file manager"), &OmbrelBrand::success);
            row->setButton(QStringLiteral("lockButton"), QStringLiteral("Lock"), true,
                           [this, vault] { startStoreTask(this, m_store.lockVault(vault)); });
        } else {
            row->setStatus(QStringLiteral("Encrypted Vault"), &OmbrelBrand::mutedText);
            row->setButton(QStringLiteral("unlockButton"), QStringLiteral("Unlock"), false,
                           [this, vault] { startStoreTask(this, m_store.unlockAndMountVault(vault)); });
        }
        return;
    }
    }
}
