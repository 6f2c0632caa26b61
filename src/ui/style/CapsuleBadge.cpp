#include "ui/style/CapsuleBadge.h"

#include "ui/style/KitPainting.h"

#include <QPainter>

CapsuleBadge::CapsuleBadge(const QString& text, const QFont& font, const QMargins& padding, ColorRef fill,
                           ColorRef textColour, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(padding);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColors(fill, textColour);
}

void CapsuleBadge::setCount(qint64 count) {
    setText(QString::number(count));
}

void CapsuleBadge::setColors(ColorRef fill, ColorRef textColour) {
    m_fill = fill;
    m_text = textColour;
    followColor(this, QPalette::WindowText, textColour);
    update();
}

void CapsuleBadge::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void CapsuleBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        KitPainting::fillAndStroke(painter, QRectF(rect()), m_radius, m_fill.resolve(), QColor());
    }
    QLabel::paintEvent(event);
}
