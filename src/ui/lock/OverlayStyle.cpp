#include "ui/lock/OverlayStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace OverlayStyle {

QColor secondaryForeground(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.62f);
    return colour;
}

QVBoxLayout* cardLayout(QWidget* card, int width, int padding) {
    card->setAttribute(Qt::WA_TranslucentBackground);
    card->setFixedWidth(width);
    card->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);
    return layout;
}

void paintCard(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(widget->rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    painter.fillPath(shape, fill);
    QPainterPath border;
    border.addRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(stroke, 1.0));
    painter.drawPath(border);
}

} // namespace OverlayStyle
