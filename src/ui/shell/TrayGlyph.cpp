#include "ui/shell/TrayGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace TrayGlyph {

namespace {

constexpr int outlineAlpha = 200;
constexpr qreal outlineExtraWidth = 2.2;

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
    // A dark outline about a unit wide on either side of each white line: the white reads on a dark panel, the
    // outline on a light one.
    paint(painter, square, active, QColor(0, 0, 0, outlineAlpha), outlineExtraWidth);
    paint(painter, square, active, Qt::white);
    return image;
}

QPainterPath outline(bool active) {
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    for (const Stroke& stroke : strokes(active)) {
        QPainterPathStroker stroker;
        stroker.setWidth(stroke.width);
        stroker.setCapStyle(stroke.cap);
        stroker.setJoinStyle(stroke.join);
        result.addPath(stroker.createStroke(stroke.path));
    }
    return result;
}

QString iconName(bool active) {
    return active ? QStringLiteral("com.ombrelian.quietkeep-tray-symbolic")
                  : QStringLiteral("com.ombrelian.quietkeep-tray-paused-symbolic");
}

QByteArray symbolicSvg(bool active) {
    const QPainterPath path = outline(active);
    QByteArray data;
    const auto number = [](qreal value) { return QByteArray::number(qRound(value * 1000) / 1000.0, 'g', 6); };
    for (int index = 0; index < path.elementCount(); ++index) {
        const QPainterPath::Element element = path.elementAt(index);
        if (element.isMoveTo())
            data += (data.isEmpty() ? "M" : "ZM") + number(element.x) + ' ' + number(element.y);
        else if (element.isLineTo())
            data += 'L' + number(element.x) + ' ' + number(element.y);
        else if (element.isCurveTo())
            data += 'C' + number(element.x) + ' ' + number(element.y);
        else
            data += ' ' + number(element.x) + ' ' + number(element.y);
    }
    if (!data.isEmpty())
        data += 'Z';
    // The symbolic icon convention: one grey the desktop recolours to its panel's foreground.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"18\" height=\"18\" viewBox=\"0 0 18 18\">\n"
           "  <path fill=\"#bebebe\" d=\"" +
           data + "\"/>\n</svg>\n";
}

namespace {

// The glyph drawn at whatever size the tray asks for, named after its symbolic icon so that a StatusNotifier host
// can draw that one in its own colours instead.
class TrayIconEngine : public QIconEngine {
public:
    explicit TrayIconEngine(bool active) : m_active(active) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = qMin(rect.width(), rect.height());
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = render(qRound(side * ratio), m_active);
        image.setDevicePixelRatio(ratio);
        painter->drawImage(QPointF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0),
                           image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.drawImage(QPoint((size.width() - side) / 2, (size.height() - side) / 2), render(side, m_active));
        return result;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int pixels : traySizes)
            sizes.append(QSize(pixels, pixels));
        return sizes;
    }
    QString iconName() override { return TrayGlyph::iconName(m_active); }
    QIconEngine* clone() const override { return new TrayIconEngine(m_active); }
    QString key() const override { return QStringLiteral("TrayIconEngine"); }

private:
    static constexpr int traySizes[] = {16, 20, 22, 24, 32, 40, 48};
    bool m_active;
};

} // namespace

QIcon icon(bool active) {
    return QIcon(new TrayIconEngine(active));
}

} // namespace TrayGlyph
