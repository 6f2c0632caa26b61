#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QBrush;
class QPainter;
class QWidget;

// Drawing shared by the kit's painted controls.
namespace KitPainting {

// A rounded rectangle of `radius`; a negative radius makes a capsule.
QPainterPath shape(const QRectF& rect, qreal radius);

// Fills the shape and strokes a line of `width` inside its edge (dashed when `dashes` is not empty: lengths in
// pixels, on and off). Invalid colours paint nothing.
void fillAndStroke(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& stroke,
                   qreal width = 1.0, const QList<qreal>& dashes = {});

// Whether `widget` has the keyboard focus reached by the keyboard (Tab), which the focus ring shows.
bool showsFocusRing(const QWidget* widget);
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

// Whether a change event means the appearance changed and painted colours must be resolved again.
bool isAppearanceChange(int eventType);

} // namespace KitPainting
