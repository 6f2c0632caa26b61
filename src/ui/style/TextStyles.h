#pragma once

#include "ui/style/Palette.h"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The design's text styles and explicit sizes. Sizes are design points (logical pixels); a font gets
// pointSizeF = points × 72 / 96, so text measures the same as the design at every device pixel ratio.
namespace TextStyles {

enum class Style {
    title2,      // 17
    title3,      // 15
    headline,    // 13 bold
    body,        // 13
    subheadline, // 11
    caption,     // 10
    caption2,    // 10 medium
};

// The design's font designs: monospaced is the system fixed font, rounded the normal one.
enum class Design { standard, rounded, monospaced };

// The point size of a font of `designPoints`.
constexpr qreal pointSize(qreal designPoints) {
    return designPoints * 72.0 / 96.0;
}

// The system font at `designPoints` in `weight` and `design` ("system font 12.5 points semibold").
QFont system(qreal designPoints, QFont::Weight weight = QFont::Normal, Design design = Design::standard);

// A text style at its own weight, or at `weight` ("title-2, bold").
QFont font(Style style);
QFont font(Style style, QFont::Weight weight);

// The design size of a text style.
qreal designSize(Style style);

// A plain-text label in `font`, its text in `colour` (followed across appearance changes).
QLabel* label(const QString& text, const QFont& font, ColorRef colour, QWidget* parent);

} // namespace TextStyles
