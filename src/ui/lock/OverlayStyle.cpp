#include "ui/lock/OverlayStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace OverlayStyle {

QFont font(TextStyle style, const QFont& base) {
    QFont result = base;
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    switch (style) {
    case TextStyle::headline:
        result.setWeight(QFont::DemiBold);
        break;
    case TextStyle::subheadline:
        result.setPointSizeF(size * 0.9);
        break;
    case TextStyle::title3:
        result.setPointSizeF(size * 1.15);
        break;
    case TextStyle::caption:
        result.setPointSizeF(size * 0.85);
        break;
    }
    return result;
}

QLabel* label(const QString& text, TextStyle style, QWidget* parent, const QColor& colour) {
    auto* result = new QLabel(text, parent);
    result->setFont(font(style, parent->font()));
    result->setTextFormat(Qt::PlainText);
    if (colour.isValid()) {
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, colour);
        result->setPalette(palette);
    }
    return result;
}

void makeProminent(QPushButton* button, const QColor& tint) {
    QColor disabled = tint;
    disabled.setAlphaF(0.45f);
    QColor pressed = tint.darker(115);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 5px 14px; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:disabled { background-color: %3; color: rgba(255,255,255,150); }")
            .arg(tint.name(QColor::HexRgb), pressed.name(QColor::HexRgb), disabled.name(QColor::HexArgb)));
}

QColor secondaryForeground(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.62f);
    return colour;
}

QVBoxLayout* cardLayout(QWidget* card, int width, int padding) {
    card->setAttribute(Qt::WA_TranslucentBackground);
    card->setFixedWidth(width);
    card->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);
    return layout;
}

void paintCard(QWidget* widget, qreal radius, const QColor& fill, const QColor& stroke) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(widget->rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    painter.fillPath(shape, fill);
    QPainterPath border;
    border.addRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(stroke, 1.0));
    painter.drawPath(border);
}

} // namespace OverlayStyle
