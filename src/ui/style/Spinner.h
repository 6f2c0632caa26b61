#pragma once

#include "ui/style/Palette.h"

#include <QWidget>

class QVariantAnimation;

// The small indeterminate progress indicator shown on a busy card in place of its buttons. It turns while it is
// visible; to assistive technology it is a busy progress bar.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int smallSize = 16;

    explicit Spinner(QWidget* parent = nullptr, int diameter = smallSize);

    void setColor(ColorRef colour);
    bool isSpinning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    ColorRef m_colour;
    QVariantAnimation* m_turn;
    int m_phase = 0;
};
