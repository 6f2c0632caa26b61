#pragma once

#include <QMargins>
#include <QRect>

class QPainter;

// The soft shadow that a frameless window of ours casts where a compositor blends translucent windows: the window
// leaves a margin round its card, transparent but for rounded outlines growing outwards, ever fainter, offset
// downwards. Without a compositor there is no margin and no shadow.
namespace WindowShadow {

constexpr int margin = 28;
constexpr int offset = 8;

// The room round the card: the shadow's reach, less above and more below by half the offset.
constexpr QMargins margins() {
    return {margin, margin - offset / 2, margin, margin + offset / 2};
}

// Paints the shadow of the card at `card` (window coordinates) with corners of `radius`.
void paint(QPainter& painter, const QRect& card, qreal radius);

} // namespace WindowShadow
