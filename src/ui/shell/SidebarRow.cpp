#include "ui/shell/SidebarRow.h"

#include "ui/style/CapsuleBadge.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int symbolSide = 16;
constexpr int leading = 8;   // before the symbol
constexpr int symbolGap = 8; // between symbol and title
constexpr int trailing = 8;  // after the badge
constexpr qreal highlightRadius = 6;

class SidebarRowAccessible : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(SidebarRow* row) : QAccessibleWidget(row, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return row()->title();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isSelected();
        return state;
    }

    QStringList actionNames() const override { return row()->isEnabled() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& action) override {
        if (action == pressAction() && row()->isEnabled())
            row()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SidebarRow* row() const { return static_cast<SidebarRow*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("SidebarRow"))
        return new SidebarRowAccessible(static_cast<SidebarRow*>(object));
    return nullptr;
}

} // namespace

SidebarRow::SidebarRow(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_symbol(symbol),
      m_badge(new CapsuleBadge(QString(), TextStyles::system(10, QFont::Bold), QMargins(6, 2, 6, 2), ColorRef(),
                               ColorRef(), this)) {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
    setText(title);
    setFont(TextStyles::font(TextStyles::Style::body));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_badge->setObjectName(QStringLiteral("countBadge"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, trailing, 0);
    layout->addStretch(1);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    styleBadge();
    connect(this, &QAbstractButton::clicked, this, [this] {
        const Qt::KeyboardModifiers modifiers = m_clickModifiers;
        m_clickModifiers = {};
        Q_EMIT activated(modifiers);
    });
}

void SidebarRow::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    styleBadge();
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarRow::setCount(std::optional<qint64> count) {
    if (count)
        m_badge->setCount(*count);
    m_badge->setVisible(count.has_value());
}

void SidebarRow::styleBadge() {
    if (m_selected)
        m_badge->setColors(ColorRef(Qt::white, 0.26), Qt::white);
    else
        m_badge->setColors(ColorRef(&OmbrelBrand::accent, 0.18), &OmbrelBrand::accentSoft);
}

QSize SidebarRow::sizeHint() const {
    const int titleWidth = fontMetrics().horizontalAdvance(m_title);
    const int badgeWidth = m_badge->isVisible() ? m_badge->sizeHint().width() + symbolGap : 0;
    return {leading + symbolSide + symbolGap + titleWidth + badgeWidth + trailing, rowHeight};
}

QSize SidebarRow::minimumSizeHint() const {
    return {leading + symbolSide + symbolGap + trailing, rowHeight};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (m_selected)
        KitPainting::fillAndStroke(painter, area, highlightRadius, OmbrelBrand::accent(), QColor());
    const QColor symbolColour = m_selected ? QColor(Qt::white) : OmbrelBrand::mutedText();
    const qreal ratio = devicePixelRatioF();
    const QImage glyph = SymbolIcons::image(m_symbol, symbolSide, symbolColour, QColor(), ratio);
    painter.drawImage(QRectF(leading, (height() - symbolSide) / 2.0, symbolSide, symbolSide), glyph);

    const int textLeft = leading + symbolSide + symbolGap;
    const int textRight = m_badge->isVisible() ? m_badge->geometry().left() - symbolGap : width() - trailing;
    painter.setPen(m_selected ? QColor(Qt::white) : OmbrelBrand::primaryText());
    painter.setFont(font());
    const QRect textArea(textLeft, 0, qMax(0, textRight - textLeft), height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_title, Qt::ElideRight, textArea.width()));
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area.adjusted(1, 1, -1, -1), highlightRadius);
}

void SidebarRow::mousePressEvent(QMouseEvent* event) {
    m_clickModifiers = event->modifiers();
    QAbstractButton::mousePressEvent(event);
}

void SidebarRow::mouseReleaseEvent(QMouseEvent* event) {
    m_clickModifiers = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
    m_clickModifiers = {};
}

void SidebarRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Q_EMIT stepRequested(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarRow::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type())) {
        styleBadge();
        update();
    }
    QAbstractButton::changeEvent(event);
}
