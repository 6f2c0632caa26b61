#pragma once

#include "ui/style/Palette.h"

#include <QLabel>
#include <QMargins>

// A short text or a number on a capsule ("AES-256", "FAKE CRASH", a sidebar count, "Active"). It is a label, so
// assistive technology reads its text (the number, for a count).
class CapsuleBadge : public QLabel {
    Q_OBJECT
public:
    CapsuleBadge(const QString& text, const QFont& font, const QMargins& padding, ColorRef fill, ColorRef textColour,
                 QWidget* parent = nullptr);

    // Shows `count` in decimal.
    void setCount(qint64 count);
    void setColors(ColorRef fill, ColorRef textColour);
    // Corner radius instead of the capsule (a key cap); negative for the capsule.
    void setRadius(qreal radius);
    ColorRef fill() const { return m_fill; }
    ColorRef textColor() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRef m_fill;
    ColorRef m_text;
    qreal m_radius = -1;
};
