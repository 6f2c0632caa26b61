#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

class QPainter;
class QRectF;

// The tray icon's glyph: a padlock shackle over a shield, with two arcs inside while the guard is active or a
// slash across it while it is paused. Drawn in code on an 18 × 18 design square.
namespace TrayGlyph {

inline constexpr qreal designSize = 18;

// Strokes the glyph into `target` in `colour`, each line `extraWidth` design units wider than its own.
void paint(QPainter& painter, const QRectF& target, bool active, const QColor& colour, qreal extraWidth = 0);

// The glyph as the tray shows it: white lines in a dark outline, so that it stands out on light and dark panels
// alike.
QImage render(int pixels, bool active);

// The glyph's lines as one filled shape, in design units.
QPainterPath outline(bool active);

// The symbolic icon a StatusNotifier host may draw instead, recoloured to its panel: its icon-theme name and the
// SVG installed under that name (packaging/icons/symbolic).
QString iconName(bool active);
QByteArray symbolicSvg(bool active);

// The glyph at any tray size, named after its symbolic icon.
QIcon icon(bool active);

} // namespace TrayGlyph
