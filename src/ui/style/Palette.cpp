#include "ui/style/Palette.h"

#include "ui/style/AppTheme.h"
#include "ui/style/OmbrelBrand.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace {
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
} // namespace

ColorRef ColorRef::withOpacity(double opacity) const {
    ColorRef copy = *this;
    copy.m_opacity *= opacity;
    return copy;
}

QColor ColorRef::resolve() const {
    if (m_source)
        return ::withOpacity(m_source(), m_opacity);
    if (m_fixed.isValid())
        return ::withOpacity(m_fixed, m_opacity);
    return {};
}

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(qBound(0.0, colour.alphaF() * opacity, 1.0)));
    return colour;
}

namespace SystemColors {
QColor orange() {
    return rgb(1.0, 0.584, 0.0);
}
QColor green() {
    return rgb(0.204, 0.78, 0.349);
}
QColor gray() {
    return rgb(0.557, 0.557, 0.576);
}
QColor indigo() {
    return OmbrelBrand::indigo();
}
QColor secondaryLabel() {
    return AppThemeModes::isDarkAppearance() ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
}
} // namespace SystemColors

namespace FixedColors {
QColor appearanceMenuLabelLight() {
    return rgb(0.08, 0.11, 0.18);
}
QColor floatingTileFill() {
    return rgb(0.06, 0.09, 0.16);
}
QColor keyCapTop() {
    return rgb(0.16, 0.21, 0.30);
}
QColor keyCapBottom() {
    return rgb(0.08, 0.12, 0.20);
}
} // namespace FixedColors

namespace OnboardingColors {
QColor bgBase() {
    return rgb(0.114, 0.157, 0.239);
}
QColor cardFill() {
    return QColor::fromRgbF(1, 1, 1, 0.085f);
}
QColor cardStroke() {
    return QColor::fromRgbF(1, 1, 1, 0.16f);
}
QColor accentBlue() {
    return rgb(0.231, 0.51, 0.965);
}
QColor accentDeep() {
    return rgb(0.145, 0.388, 0.922);
}
QColor accentSoft() {
    return rgb(0.65, 0.82, 1.0);
}
QColor mutedText() {
    return rgb(0.69, 0.745, 0.825);
}
QColor greenText() {
    return rgb(0.24, 0.855, 0.64);
}
QColor amberText() {
    return rgb(0.98, 0.72, 0.3);
}
QColor indigo() {
    return OmbrelBrand::indigoColor().dark;
}
} // namespace OnboardingColors

namespace {

// Re-applies the followed palette roles of its parent widget when the appearance changes.
class ColorFollower : public QObject {
public:
    explicit ColorFollower(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }

    void follow(QPalette::ColorRole role, const ColorRef& colour) {
        m_roles.insert(role, colour);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
            apply();
        return false;
    }

private:
    void apply() {
        QPalette palette = m_widget->palette();
        bool changed = false;
        for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it) {
            const QColor colour = it.value().resolve();
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                if (palette.color(group, it.key()) != colour) {
                    palette.setColor(group, it.key(), colour);
                    changed = true;
                }
            }
        }
        // Setting the palette sends another PaletteChange, which finds every role in place.
        if (changed)
            m_widget->setPalette(palette);
    }

    QWidget* m_widget;
    QHash<QPalette::ColorRole, ColorRef> m_roles;
};

} // namespace

void followColor(QWidget* widget, QPalette::ColorRole role, ColorRef colour) {
    ColorFollower* follower = nullptr;
    for (QObject* child : widget->children())
        if ((follower = dynamic_cast<ColorFollower*>(child)))
            break;
    if (!follower)
        follower = new ColorFollower(widget);
    follower->follow(role, colour);
}
