#include "ui/style/KitPainting.h"

#include "ui/style/OmbrelBrand.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace KitPainting {

QPainterPath shape(const QRectF& rect, qreal radius) {
    const qreal r =
        radius < 0 ? qMin(rect.width(), rect.height()) / 2 : qMin(radius, qMin(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillAndStroke(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& stroke,
                   qreal width, const QList<qreal>& dashes) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.style() != Qt::NoBrush && (fill.style() != Qt::SolidPattern || fill.color().isValid()))
        painter.fillPath(shape(rect, radius), fill);
    if (stroke.isValid() && stroke.alpha() > 0 && width > 0) {
        const qreal inset = width / 2;
        const qreal r = radius < 0 ? radius : qMax<qreal>(0, radius - inset);
        QPen pen(stroke, width);
        if (!dashes.isEmpty()) {
            QList<qreal> pattern;
            for (const qreal length : dashes)
                pattern.append(length / width);
            pen.setDashPattern(pattern);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape(rect.adjusted(inset, inset, -inset, -inset), r));
    }
    painter.restore();
}

bool showsFocusRing(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
    fillAndStroke(painter, rect, radius, Qt::NoBrush, withOpacity(OmbrelBrand::accent(), 0.7), 2.0);
}

bool isAppearanceChange(int eventType) {
    return eventType == QEvent::PaletteChange || eventType == QEvent::ApplicationPaletteChange;
}

} // namespace KitPainting
