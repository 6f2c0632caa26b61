#pragma once

#include <QColor>
#include <QString>

// The studio's named colours and texts. Adaptive colours resolve against the application's current appearance
// each time they are read, so drawing code that names them follows a switch of appearance by itself.
namespace OmbrelBrand {

QString studioName();
QString tagline();
QString websiteURL();
QString supportEmail();

// Fixed colours.
QColor accent();
QColor accentDeep();
QColor danger();

// Adaptive colours.
QColor bgBase();
QColor bgSidebar();
QColor cardFill();
QColor cardStroke();
QColor primaryText();
QColor mutedText();
QColor subtleText();
QColor accentSoft();
QColor success();

// A colour that is `light` in the light appearance and `dark` in the dark one, resolved for `darkAppearance`.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    QColor resolved() const;
};
AdaptiveColor adaptive(const QColor& light, const QColor& dark);

// The adaptive colours by name, for code that resolves them for a given appearance.
AdaptiveColor bgBaseColor();
AdaptiveColor bgSidebarColor();
AdaptiveColor cardFillColor();
AdaptiveColor cardStrokeColor();
AdaptiveColor primaryTextColor();
AdaptiveColor mutedTextColor();
AdaptiveColor subtleTextColor();
AdaptiveColor accentSoftColor();
AdaptiveColor successColor();

// The indigo of the window background's lower glow.
QColor indigo();
AdaptiveColor indigoColor();

} // namespace OmbrelBrand
