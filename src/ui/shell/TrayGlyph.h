#pragma once

#include <QIcon>
#include <QImage>

class QPainter;
class QRectF;

// The tray icon's glyph: a padlock shackle over a shield, with two arcs inside while the guard is active or a
// slash across it while it is paused. Drawn in code on an 18 × 18 design square.
namespace TrayGlyph {

inline constexpr qreal designSize = 18;

// Strokes the glyph into `target` in `colour`, each line `extraWidth` design units wider than its own.
void paint(QPainter& painter, const QRectF& target, bool active, const QColor& colour, qreal extraWidth = 0);

// The glyph as the tray shows it: white over a faint dark halo, so that it reads on light and dark panels alike.
QImage render(int pixels, bool active);

// The glyph at the tray sizes from 16 to 48 pixels.
QIcon icon(bool active);

} // namespace TrayGlyph
