#include "ui/style/TextStyles.h"

#include <QFontDatabase>
#include <QLabel>

namespace TextStyles {

QFont system(qreal designPoints, QFont::Weight weight, Design design) {
    QFont font = design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                              : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize(designPoints));
    font.setWeight(weight);
    return font;
}

qreal designSize(Style style) {
    switch (style) {
    case Style::title2:
        return 17;
    case Style::title3:
        return 15;
    case Style::headline:
    case Style::body:
        return 13;
    case Style::subheadline:
        return 11;
    case Style::caption:
    case Style::caption2:
        return 10;
    }
    return 13;
}

QFont font(Style style) {
    switch (style) {
    case Style::headline:
        return system(designSize(style), QFont::Bold);
    case Style::caption2:
        return system(designSize(style), QFont::Medium);
    default:
        return system(designSize(style));
    }
}

QFont font(Style style, QFont::Weight weight) {
    return system(designSize(style), weight);
}

QLabel* label(const QString& text, const QFont& font, ColorRef colour, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    if (colour.isValid())
        followColor(result, QPalette::WindowText, colour);
    return result;
}

} // namespace TextStyles
