#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPalette;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Drawing shared by the lock overlay's views: text styles, the prominent button and the rounded card.
namespace OverlayStyle {

enum class TextStyle { headline, subheadline, title3, caption };

// The text style scaled from `base` (the body text).
QFont font(TextStyle style, const QFont& base);

// A label in a text style; `colour` when valid, else the palette's.
QLabel* label(const QString& text, TextStyle style, QWidget* parent, const QColor& colour = QColor());

// A filled button in `tint` with white text; dimmed while disabled.
void makeProminent(QPushButton* button, const QColor& tint);

// The text colour of secondary lines in `palette`.
QColor secondaryForeground(const QPalette& palette);

// Makes `card` a rounded card of fixed `width` drawing its own background, and gives it a vertical layout with
// `padding` on all sides and 16 between its parts.
QVBoxLayout* cardLayout(QWidget* card, int width, int padding);

// Fills `widget`'s rectangle with `fill` clipped to a rounded rectangle of `radius`, and strokes a 1-pixel
// `stroke` inside the same shape.
void paintCard(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke);

} // namespace OverlayStyle
