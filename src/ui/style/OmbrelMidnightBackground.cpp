#include "ui/style/OmbrelMidnightBackground.h"

#include "ui/style/AppTheme.h"
#include "ui/style/OmbrelBrand.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

namespace {
constexpr double startRadius = 20;
constexpr double endRadius = 480;

void drawGlow(QPainter& painter, const QRectF& area, QPointF centre, QColor colour, double opacity) {
    QRadialGradient gradient(centre, endRadius);
    QColor start = colour;
    start.setAlphaF(float(opacity));
    QColor clear = colour;
    clear.setAlphaF(0);
    gradient.setColorAt(0, start);
    gradient.setColorAt(startRadius / endRadius, start);
    gradient.setColorAt(1, clear);
    painter.fillRect(area, gradient);
}
} // namespace

OmbrelMidnightBackground::OmbrelMidnightBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool OmbrelMidnightBackground::isDarkScheme() const {
    return AppThemeModes::isDarkAppearance();
}

void OmbrelMidnightBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    painter.fillRect(area, OmbrelBrand::bgBase());
    drawGlow(painter, area, area.topLeft(), OmbrelBrand::accent(), accentGlowOpacity());
    drawGlow(painter, area, area.bottomRight(), OmbrelBrand::indigo(), indigoGlowOpacity());
}

void OmbrelMidnightBackground::changeEvent(QEvent* event) {
    // A new application palette means a new appearance: draw again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
