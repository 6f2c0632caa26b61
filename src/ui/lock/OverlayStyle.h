#pragma once

#include <QColor>

class QPalette;
class QVBoxLayout;
class QWidget;

// Drawing shared by the lock overlay's views: the rounded card.
namespace OverlayStyle {

// The text colour of secondary lines in `palette`.
QColor secondaryForeground(const QPalette& palette);

// Makes `card` a rounded card of fixed `width` drawing its own background, and gives it a vertical layout with
// `padding` on all sides and 16 between its parts.
QVBoxLayout* cardLayout(QWidget* card, int width, int padding);

// Fills `widget`'s rectangle with `fill` clipped to a rounded rectangle of `radius`, and strokes a 1-pixel
// `stroke` inside the same shape.
void paintCard(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke);

} // namespace OverlayStyle
