#include "ui/shell/AppearanceMenu.h"

#include "store/VaultStore.h"
#include "ui/style/AppTheme.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

constexpr int symbolSide = 12; // the mode's symbol, 11-point semibold
constexpr int chevronSide = 8; // chevron.down, 9-point bold
constexpr int spacing = 5;
constexpr QMargins padding(11, 5, 11, 5);
constexpr double chevronOpacity = 0.7;

const QString toolTipText = QStringLiteral("Switch appearance: System (follows desktop live), Light, or Dark");

class AppearanceMenuAccessible : public QAccessibleWidget {
public:
    explicit AppearanceMenuAccessible(AppearanceMenuButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return button()->text();
        if (t == QAccessible::Description)
            return button()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expanded = button()->appearanceMenu()->isVisible();
        return state;
    }
    QStringList actionNames() const override {
        return button()->isEnabled() ? QStringList{pressAction(), showMenuAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        if (button()->isEnabled() && actionNames().contains(action))
            button()->popUpMenu();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The menu is the button's one child, so its items can be reached in the tree (a pop-up is no top-level
    // there).
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(button()->appearanceMenu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == button()->appearanceMenu() ? 0 : -1;
    }

private:
    AppearanceMenuButton* button() const { return static_cast<AppearanceMenuButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("AppearanceMenuButton"))
        return new AppearanceMenuAccessible(static_cast<AppearanceMenuButton*>(object));
    return nullptr;
}

// The items show the current mode by their checkmark symbol alone: the style's own checked-item frame behind the
// symbol (drawn in the light appearance only) is left out. The items stay checkable for assistive technology.
class SymbolMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && !item->icon.isNull()) {
            QStyleOptionMenuItem plain(*item);
            plain.checked = false;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QFont nameFont() {
    return TextStyles::system(12, QFont::DemiBold);
}

} // namespace

AppearanceMenuButton::AppearanceMenuButton(VaultStore& store, QWidget* parent)
    : QPushButton(parent), m_store(store), m_menu(new QMenu(this)) {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("appearanceMenuButton"));
    setAutoDefault(false);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTipText);
    setFont(nameFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu->setObjectName(QStringLiteral("appearanceMenu"));
    auto* menuStyle = new SymbolMenuStyle;
    menuStyle->setParent(m_menu);
    m_menu->setStyle(menuStyle);
    for (const AppThemeMode mode : AppThemeModes::allCases()) {
        QAction* item = m_menu->addAction(itemTitle(mode));
        item->setObjectName(QStringLiteral("appearanceItem-") + AppThemeModes::rawValue(mode));
        item->setCheckable(true);
        item->setData(QVariant::fromValue(int(mode)));
        connect(item, &QAction::triggered, this, [this, mode] {
            m_menu->hide();
            m_store.setThemeMode(mode);
        });
    }
    connect(m_menu, &QMenu::aboutToShow, this, &AppearanceMenuButton::refreshItems);
    connect(&store, &VaultStore::themeModeChanged, this, &AppearanceMenuButton::refreshItems);
    connect(this, &QPushButton::clicked, this, &AppearanceMenuButton::popUpMenu);
    refreshItems();
}

QString AppearanceMenuButton::itemTitle(AppThemeMode mode) {
    switch (mode) {
    case AppThemeMode::system:
        return QStringLiteral("System (Follow Desktop)");
    case AppThemeMode::light:
    case AppThemeMode::dark:
        return AppThemeModes::rawValue(mode) + QStringLiteral(" Mode");
    }
    return {};
}

QString AppearanceMenuButton::itemSymbol(AppThemeMode mode, AppThemeMode current) {
    return mode == current ? QStringLiteral("checkmark") : AppThemeModes::symbol(mode);
}

QAction* AppearanceMenuButton::itemFor(AppThemeMode mode) const {
    for (QAction* item : m_menu->actions())
        if (item->data().toInt() == int(mode))
            return item;
    return nullptr;
}

// The items' symbols and checked state, and the label, for the stored mode.
void AppearanceMenuButton::refreshItems() {
    const AppThemeMode current = m_store.themeMode();
    const QColor itemColour = OmbrelBrand::primaryText();
    for (const AppThemeMode mode : AppThemeModes::allCases()) {
        QAction* item = itemFor(mode);
        const QString symbol = itemSymbol(mode, current);
        item->setProperty("symbol", symbol);
        item->setIcon(SymbolIcons::icon(symbol, itemColour));
        item->setChecked(mode == current);
    }
    const QString name = AppThemeModes::rawValue(current);
    if (text() != name) {
        setText(name);
        updateGeometry();
    }
    update();
}

void AppearanceMenuButton::popUpMenu() {
    if (m_menu->isVisible())
        return;
    m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QColor AppearanceMenuButton::labelColor() const {
    return AppThemeModes::isDarkAppearance() ? QColor(Qt::white) : FixedColors::appearanceMenuLabelLight();
}

QColor AppearanceMenuButton::capsuleFill() const {
    return AppThemeModes::isDarkAppearance() ? withOpacity(Qt::white, 0.14) : withOpacity(Qt::black, 0.07);
}

QColor AppearanceMenuButton::capsuleBorder() const {
    return AppThemeModes::isDarkAppearance() ? withOpacity(Qt::white, 0.28) : withOpacity(Qt::black, 0.16);
}

QSize AppearanceMenuButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int content = symbolSide + spacing + metrics.horizontalAdvance(text()) + spacing + chevronSide;
    const int line = qMax(metrics.height(), symbolSide);
    return {padding.left() + content + padding.right(), padding.top() + line + padding.bottom()};
}

void AppearanceMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    KitPainting::fillAndStroke(painter, area, -1, capsuleFill(), capsuleBorder());

    const QColor label = labelColor();
    const qreal ratio = devicePixelRatioF();
    const AppThemeMode current = m_store.themeMode();
    qreal x = padding.left();
    const qreal middle = height() / 2.0;
    painter.drawImage(QRectF(x, middle - symbolSide / 2.0, symbolSide, symbolSide),
                      SymbolIcons::image(AppThemeModes::symbol(current), symbolSide, label, QColor(), ratio));
    x += symbolSide + spacing;
    painter.setPen(label);
    painter.setFont(font());
    const int nameWidth = fontMetrics().horizontalAdvance(text());
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += nameWidth + spacing;
    painter.drawImage(QRectF(x, middle - chevronSide / 2.0, chevronSide, chevronSide),
                      SymbolIcons::image(QStringLiteral("chevron.down"), chevronSide,
                                         withOpacity(label, chevronOpacity), QColor(), ratio));
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area, -1);
}

void AppearanceMenuButton::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        refreshItems();
    QPushButton::changeEvent(event);
}
