#pragma once

#include "ui/style/Palette.h"

#include <QList>
#include <QWidget>

class QPainter;
class QPainterPath;

// The rounded card behind a list row, a header or a panel block: `cardFill` with a 1-pixel `cardStroke` line
// inside its edge by default. Give it a layout with the card's padding for its content.
//
// Optional: other fill and stroke (dashed for a drop zone), colours while the pointer is over it, and clickable
// (then it is a button: a click, Space or Return emits clicked, and assistive technology can press it; name it
// with setAccessibleName).
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(qreal radius = 13, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    void setFill(ColorRef fill);
    void setStroke(ColorRef stroke, qreal width = 1.0, const QList<qreal>& dashes = {});
    // Fill and stroke while hovered; an invalid colour keeps the ordinary one.
    void setHoverColors(ColorRef fill, ColorRef stroke);

    bool isClickable() const { return m_clickable; }
    void setClickable(bool clickable);
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    // The card's background; override for a gradient. `shape` is the card's rounded rectangle.
    virtual void paintFill(QPainter& painter, const QPainterPath& shape, const QColor& fill);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_radius;
    ColorRef m_fill;
    ColorRef m_stroke;
    qreal m_strokeWidth = 1.0;
    QList<qreal> m_dashes;
    ColorRef m_hoverFill;
    ColorRef m_hoverStroke;
    bool m_clickable = false;
    bool m_hovered = false;
    bool m_pressed = false;
};
