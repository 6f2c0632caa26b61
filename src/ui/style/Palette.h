#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// A colour named where it is used and resolved when it is drawn, so an adaptive brand colour follows a switch of
// appearance without code of the caller: an adaptive colour (a function such as OmbrelBrand::cardFill) or a fixed
// one, times an opacity. Screens pass these to the kit's controls instead of QColor values.
class ColorRef {
public:
    using Source = QColor (*)();

    ColorRef() = default; // no colour: nothing is drawn
    ColorRef(Source adaptive, double opacity = 1.0) : m_source(adaptive), m_opacity(opacity) {}
    ColorRef(const QColor& fixed, double opacity = 1.0) : m_fixed(fixed), m_opacity(opacity) {}
    ColorRef(Qt::GlobalColor fixed, double opacity = 1.0) : m_fixed(fixed), m_opacity(opacity) {}

    bool isValid() const { return m_source || m_fixed.isValid(); }
    // The same colour at `opacity` times its current opacity.
    ColorRef withOpacity(double opacity) const;
    // The colour for the application's current appearance; an invalid QColor for no colour.
    QColor resolve() const;

    bool operator==(const ColorRef& other) const = default;

private:
    Source m_source = nullptr;
    QColor m_fixed;
    double m_opacity = 1.0;
};

// `colour` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor colour, double opacity);

// The desktop platform's named colours that the design uses next to the brand colours.
namespace SystemColors {
QColor orange();
QColor green();
QColor gray();
QColor indigo(); // the brand's indigo (OmbrelBrand::indigo)
// The "secondary foreground style" of subtitles and captions: the primary text at reduced strength.
QColor secondaryLabel();
} // namespace SystemColors

// Fixed colours the design gives for single elements; they do not follow the appearance.
namespace FixedColors {
QColor appearanceMenuLabelLight(); // the toolbar's appearance menu label in the light scheme
QColor floatingTileFill();         // the onboarding's floating tiles, used at opacity 0.88
QColor keyCapTop();                // the panic shortcut's key caps, gradient top
QColor keyCapBottom();             // and bottom
} // namespace FixedColors

// The onboarding's own palette: the guide looks the same under every appearance.
namespace OnboardingColors {
QColor bgBase();
QColor cardFill();
QColor cardStroke();
QColor accentBlue();
QColor accentDeep();
QColor accentSoft();
QColor mutedText();
QColor greenText();
QColor amberText();
QColor indigo(); // the system indigo of the dark appearance the guide always has
} // namespace OnboardingColors

// Keeps `role` of `widget`'s palette at `colour`, resolved again whenever the application's appearance changes
// (so a QLabel's text or a QLineEdit's text follows an adaptive colour). Several roles may be followed.
void followColor(QWidget* widget, QPalette::ColorRole role, ColorRef colour);
