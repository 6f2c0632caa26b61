#include "ui/style/OmbrelBrand.h"

#include "ui/style/AppTheme.h"

namespace OmbrelBrand {

namespace {
QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
const QColor white = QColor::fromRgbF(1, 1, 1);
QColor whiteAlpha(double a) {
    return rgb(1, 1, 1, a);
}
} // namespace

QString studioName() {
    return QStringLiteral("Ombrelian");
}
QString tagline() {
    return QStringLiteral("Sharp, lightweight utilities for Linux.");
}
QString websiteURL() {
    return QStringLiteral("https://ombrelian.example");
}
QString supportEmail() {
    return QStringLiteral("support@ombrelian.example");
}

QColor accent() {
    return rgb(0.231, 0.51, 0.965);
}
QColor accentDeep() {
    return rgb(0.145, 0.388, 0.922);
}
QColor danger() {
    return rgb(0.92, 0.27, 0.27);
}

QColor AdaptiveColor::resolved() const {
    return resolved(AppThemeModes::isDarkAppearance());
}
AdaptiveColor adaptive(const QColor& light, const QColor& dark) {
    return {light, dark};
}

AdaptiveColor bgBaseColor() {
    return adaptive(rgb(0.96, 0.969, 0.985), rgb(0.114, 0.157, 0.239));
}
AdaptiveColor bgSidebarColor() {
    return adaptive(rgb(0.93, 0.945, 0.97), rgb(0.133, 0.184, 0.278));
}
AdaptiveColor cardFillColor() {
    return adaptive(whiteAlpha(0.92), whiteAlpha(0.095));
}
AdaptiveColor cardStrokeColor() {
    return adaptive(rgb(0.06, 0.09, 0.16, 0.09), whiteAlpha(0.18));
}
AdaptiveColor primaryTextColor() {
    return adaptive(rgb(0.06, 0.09, 0.16), white);
}
AdaptiveColor mutedTextColor() {
    return adaptive(rgb(0.36, 0.42, 0.51), rgb(0.69, 0.745, 0.825));
}
AdaptiveColor subtleTextColor() {
    return adaptive(rgb(0.52, 0.58, 0.66), whiteAlpha(0.4));
}
AdaptiveColor accentSoftColor() {
    return adaptive(rgb(0.145, 0.388, 0.922), rgb(0.65, 0.82, 1.0));
}
AdaptiveColor successColor() {
    return adaptive(rgb(0.08, 0.62, 0.36), rgb(0.24, 0.855, 0.64));
}

QColor bgBase() {
    return bgBaseColor().resolved();
}
QColor bgSidebar() {
    return bgSidebarColor().resolved();
}
QColor cardFill() {
    return cardFillColor().resolved();
}
QColor cardStroke() {
    return cardStrokeColor().resolved();
}
QColor primaryText() {
    return primaryTextColor().resolved();
}
QColor mutedText() {
    return mutedTextColor().resolved();
}
QColor subtleText() {
    return subtleTextColor().resolved();
}
QColor accentSoft() {
    return accentSoftColor().resolved();
}
QColor success() {
    return successColor().resolved();
}

AdaptiveColor indigoColor() {
    return adaptive(QColor(88, 86, 214), QColor(94, 92, 230));
}

QColor indigo() {
    return indigoColor().resolved();
}

} // namespace OmbrelBrand
