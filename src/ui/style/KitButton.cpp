#include "ui/style/KitButton.h"

#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

namespace ButtonStyles {

namespace {
QFont controlFont(ControlSize size) {
    return TextStyles::system(size == ControlSize::small ? 11 : 13);
}
QMargins controlPadding(ControlSize size) {
    return size == ControlSize::small ? QMargins(8, 3, 8, 3) : QMargins(12, 4, 12, 4);
}
} // namespace

ButtonLook prominent(ControlSize size, ColorRef tint) {
    if (!tint.isValid())
        tint = ColorRef(&OmbrelBrand::accent);
    ButtonLook look;
    look.font = controlFont(size);
    look.padding = controlPadding(size);
    look.radius = size == ControlSize::small ? 5 : 6;
    look.fill = tint;
    look.text = Qt::white;
    return look;
}

ButtonLook bordered(ControlSize size) {
    ButtonLook look;
    look.font = controlFont(size);
    look.padding = controlPadding(size);
    look.radius = size == ControlSize::small ? 5 : 6;
    look.fill = ColorRef(&OmbrelBrand::primaryText, 0.06);
    look.hoverFill = ColorRef(&OmbrelBrand::primaryText, 0.1);
    look.pressedFill = ColorRef(&OmbrelBrand::primaryText, 0.16);
    look.text = &OmbrelBrand::primaryText;
    look.border = &OmbrelBrand::cardStroke;
    return look;
}

ButtonLook pill(bool accent) {
    ButtonLook look;
    look.font = TextStyles::system(11, QFont::DemiBold);
    look.padding = QMargins(10, 4, 10, 4);
    look.radius = -1;
    look.fill = accent ? ColorRef(&OmbrelBrand::accent) : ColorRef(&OmbrelBrand::accent, 0.16);
    look.text = accent ? ColorRef(Qt::white) : ColorRef(&OmbrelBrand::accentSoft);
    look.border = accent ? ColorRef() : ColorRef(&OmbrelBrand::accent, 0.35);
    return look;
}

ButtonLook plainIcon(qreal symbolSize, ColorRef colour) {
    ButtonLook look;
    look.font = TextStyles::system(symbolSize);
    look.padding = QMargins(2, 2, 2, 2);
    look.text = colour;
    look.symbolSize = symbolSize;
    return look;
}

ButtonLook plainText(const QFont& font, ColorRef colour) {
    ButtonLook look;
    look.font = font;
    look.padding = QMargins(2, 1, 2, 1);
    look.text = colour;
    return look;
}

} // namespace ButtonStyles

KitButton::KitButton(const QString& title, const ButtonLook& look, QWidget* parent)
    : KitButton(title, QString(), look, parent) {}

KitButton::KitButton(const QString& title, const QString& symbol, const ButtonLook& look, QWidget* parent)
    : QPushButton(parent), m_look(look), m_symbol(symbol) {
    setTitle(title);
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFont(look.font);
}

void KitButton::setTitle(const QString& title) {
    m_title = title;
    QString escaped = title;
    setText(escaped.replace(QLatin1Char('&'), QLatin1String("&&")));
    updateGeometry();
    update();
}

void KitButton::setLook(const ButtonLook& look) {
    m_look = look;
    setFont(look.font);
    updateGeometry();
    update();
}

void KitButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void KitButton::setHelp(const QString& help) {
    setToolTip(help);
    if (m_title.isEmpty())
        setAccessibleName(help);
}

void KitButton::makeDefault() {
    setAutoDefault(true);
    setDefault(true);
}

qreal KitButton::symbolSide() const {
    if (m_look.symbolSize > 0)
        return m_look.symbolSize;
    return m_look.font.pointSizeF() * 96.0 / 72.0;
}

QSize KitButton::sizeHint() const {
    const QFontMetricsF metrics(m_look.font);
    qreal width = 0;
    qreal height = m_title.isEmpty() ? 0 : metrics.height();
    if (!m_title.isEmpty())
        width += metrics.horizontalAdvance(m_title);
    if (!m_symbol.isEmpty()) {
        width += symbolSide() + (m_title.isEmpty() ? 0 : m_look.spacing);
        height = qMax(height, symbolSide());
    }
    const QMargins& p = m_look.padding;
    return QSize(qCeil(width) + p.left() + p.right(), qCeil(height) + p.top() + p.bottom());
}

QSize KitButton::minimumSizeHint() const {
    return sizeHint();
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF area = QRectF(rect());

    QColor fill = m_look.fill.resolve();
    if (isDown())
        fill = m_look.pressedFill.isValid() ? m_look.pressedFill.resolve() : fill.darker(115);
    else if (m_hovered && m_look.hoverFill.isValid())
        fill = m_look.hoverFill.resolve();
    QBrush brush = fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush);
    if (m_look.fillBottom.isValid() && !isDown()) {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, fill);
        gradient.setColorAt(1, m_look.fillBottom.resolve());
        brush = QBrush(gradient);
    }
    KitPainting::fillAndStroke(painter, area, m_look.radius, brush, m_look.border.resolve(), m_look.borderWidth);
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area, m_look.radius);

    QColor ink = (m_hovered && m_look.hoverText.isValid()) ? m_look.hoverText.resolve() : m_look.text.resolve();
    if (!ink.isValid())
        ink = OmbrelBrand::primaryText();
    if (isDown() && !fill.isValid())
        ink = withOpacity(ink, 0.6);

    const QFontMetricsF metrics(m_look.font);
    const qreal symbol = m_symbol.isEmpty() ? 0 : symbolSide();
    const qreal textWidth = m_title.isEmpty() ? 0 : metrics.horizontalAdvance(m_title);
    const qreal contentWidth = symbol + textWidth + (symbol > 0 && textWidth > 0 ? m_look.spacing : 0);
    const QMargins& p = m_look.padding;
    const QRectF inner = area.adjusted(p.left(), p.top(), -p.right(), -p.bottom());
    qreal x = inner.left() + qMax<qreal>(0, (inner.width() - contentWidth) / 2);
    if (symbol > 0) {
        const int side = qRound(symbol);
        const QImage glyph = SymbolIcons::image(m_symbol, side, ink, QColor(), devicePixelRatioF());
        painter.drawImage(QPointF(qRound(x), qRound(inner.center().y() - side / 2.0)), glyph);
        x += symbol + m_look.spacing;
    }
    if (textWidth > 0) {
        painter.setFont(m_look.font);
        painter.setPen(ink);
        const QRectF textArea(x, inner.top(), inner.right() - x, inner.height());
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(m_title, Qt::ElideRight, textArea.width() + 0.5));
    }
}

void KitButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void KitButton::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QPushButton::changeEvent(event);
}
