#include "ui/style/SymbolView.h"

#include "ui/style/KitPainting.h"
#include "ui/style/SymbolIcons.h"

#include <QEvent>
#include <QPainter>

SymbolView::SymbolView(const QString& symbol, qreal side, ColorRef colour, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_colour(colour) {
    const int pixels = qRound(side);
    setFixedSize(pixels, pixels);
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(ColorRef colour) {
    m_colour = colour;
    update();
}

void SymbolView::setSecondaryColor(ColorRef colour) {
    m_secondary = colour;
    update();
}

void SymbolView::setSide(qreal side) {
    m_side = side;
    setFixedSize(size().expandedTo(QSize(qRound(side), qRound(side))));
    update();
}

void SymbolView::setFrameSize(const QSize& size) {
    setFixedSize(size.expandedTo(QSize(qRound(m_side), qRound(m_side))));
}

QSize SymbolView::sizeHint() const {
    return size();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const int side = qRound(m_side);
    const QImage glyph =
        SymbolIcons::image(m_symbol, side, m_colour.resolve(), m_secondary.resolve(), devicePixelRatioF());
    painter.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), glyph);
}

void SymbolView::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
