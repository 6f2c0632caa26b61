#include "ui/shell/TrayGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace TrayGlyph {

namespace {

// The design's coordinates grow upward from the bottom left; Qt's grow downward.
QPointF at(qreal x, qreal y) {
    return {x, designSize - y};
}

// An arc about (cx, cy) from `startDegrees`; the sweep is positive counter-clockwise, as the design draws it
// (Qt's arc angles run counter-clockwise on the screen too).
void arc(QPainterPath& path, qreal cx, qreal cy, qreal radius, qreal startDegrees, qreal sweepDegrees) {
    const QPointF centre = at(cx, cy);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startDegrees, sweepDegrees);
}

struct Stroke {
    QPainterPath path;
    qreal width;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
};

QList<Stroke> strokes(bool active) {
    QList<Stroke> result;

    QPainterPath shackle;
    shackle.moveTo(at(6.2, 12.2));
    shackle.lineTo(at(6.2, 14));
    arc(shackle, 9, 14, 2.8, 180, -180); // clockwise over the top
    shackle.lineTo(at(11.8, 12.2));
    result.append({shackle, 1.65, Qt::RoundCap, Qt::MiterJoin});

    QPainterPath shield;
    shield.moveTo(at(9, 13));
    shield.lineTo(at(14.4, 11.1));
    shield.lineTo(at(14, 6.8));
    shield.cubicTo(at(13.6, 4), at(11.2, 2.4), at(9, 1.8));
    shield.cubicTo(at(6.8, 2.4), at(4.4, 4), at(4, 6.8));
    shield.lineTo(at(3.6, 11.1));
    shield.closeSubpath();
    result.append({shield, 1.65, Qt::FlatCap, Qt::RoundJoin});

    if (active) {
        for (const qreal radius : {1.4, 2.7}) {
            QPainterPath ring;
            const qreal start = -35;
            ring.arcMoveTo(QRectF(at(9, 7.1) - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), start);
            arc(ring, 9, 7.1, radius, start, 250); // counter-clockwise through the top, open at the bottom
            result.append({ring, 1.15, Qt::RoundCap, Qt::MiterJoin});
        }
    } else {
        QPainterPath slash;
        slash.moveTo(at(3, 3));
        slash.lineTo(at(15, 15));
        result.append({slash, 1.6, Qt::RoundCap, Qt::MiterJoin});
    }
    return result;
}

} // namespace

void paint(QPainter& painter, const QRectF& target, bool active, const QColor& colour, qreal extraWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / designSize, target.height() / designSize);
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& stroke : strokes(active)) {
        painter.setPen(QPen(colour, stroke.width + extraWidth, Qt::SolidLine, stroke.cap, stroke.join));
        painter.drawPath(stroke.path);
    }
    painter.restore();
}

QImage render(int pixels, bool active) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF square(0, 0, pixels, pixels);
    paint(painter, square, active, QColor(0, 0, 0, 70), 1.3); // the halo
    paint(painter, square, active, Qt::white);
    return image;
}

QIcon icon(bool active) {
    QIcon result;
    for (const int pixels : {16, 20, 22, 24, 32, 40, 48})
        result.addPixmap(QPixmap::fromImage(render(pixels, active)));
    return result;
}

} // namespace TrayGlyph
