#include "ui/style/WindowShadow.h"

#include <QPainter>
#include <QPainterPath>

namespace WindowShadow {

void paint(QPainter& painter, const QRect& card, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int step = margin - 2; step >= 1; --step) {
        const qreal fade = 1.0 - qreal(step) / (margin - 1);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(card.translated(0, offset)).adjusted(-step, -step, step, step), radius + step,
                            radius + step);
        painter.fillPath(ring, QColor::fromRgbF(0, 0, 0, 0.05 * fade * fade));
    }
    painter.restore();
}

} // namespace WindowShadow
