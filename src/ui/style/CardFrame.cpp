#include "ui/style/CardFrame.h"

#include "ui/style/KitAccessibility.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CardFrame::CardFrame(qreal radius, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(&OmbrelBrand::cardFill), m_stroke(&OmbrelBrand::cardStroke) {
    KitAccessibility::install();
}

void CardFrame::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void CardFrame::setFill(ColorRef fill) {
    m_fill = fill;
    update();
}

void CardFrame::setStroke(ColorRef stroke, qreal width, const QList<qreal>& dashes) {
    m_stroke = stroke;
    m_strokeWidth = width;
    m_dashes = dashes;
    update();
}

void CardFrame::setHoverColors(ColorRef fill, ColorRef stroke) {
    m_hoverFill = fill;
    m_hoverStroke = stroke;
    setAttribute(Qt::WA_Hover, true);
    update();
}

void CardFrame::setClickable(bool clickable) {
    m_clickable = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
}

void CardFrame::paintFill(QPainter& painter, const QPainterPath& shape, const QColor& fill) {
    if (fill.isValid())
        painter.fillPath(shape, fill);
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const bool hover = m_hovered;
    const QColor fill = (hover && m_hoverFill.isValid() ? m_hoverFill : m_fill).resolve();
    const QColor stroke = (hover && m_hoverStroke.isValid() ? m_hoverStroke : m_stroke).resolve();
    paintFill(painter, KitPainting::shape(area, m_radius), fill);
    KitPainting::fillAndStroke(painter, area, m_radius, Qt::NoBrush, stroke, m_strokeWidth, m_dashes);
    if (m_clickable && KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area.adjusted(1, 1, -1, -1), m_radius);
}

void CardFrame::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    Q_EMIT hoveredChanged(true);
    QWidget::enterEvent(event);
}

void CardFrame::leaveEvent(QEvent* event) {
    m_hovered = false;
    m_pressed = false;
    update();
    Q_EMIT hoveredChanged(false);
    QWidget::leaveEvent(event);
}

void CardFrame::mousePressEvent(QMouseEvent* event) {
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CardFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CardFrame::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (m_clickable && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardFrame::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
