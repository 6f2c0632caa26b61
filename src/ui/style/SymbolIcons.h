#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The program's named symbols ("lock.circle.fill", "key.fill", ...) drawn from the Adwaita theme's symbolic icons,
// tinted at draw time. One table maps each symbol name to its icon; add a row for every new symbol.
namespace SymbolIcons {

// How a symbol's second colour is used.
enum class Layers {
    single,      // the glyph alone, in the primary colour
    filledHoles, // the areas the glyph encloses (the "!" of a warning triangle) take the secondary colour
    onDisc,      // the glyph, smaller, on a disc of the secondary colour
};

struct Symbol {
    const char* name;     // the program's symbol name
    const char* iconName; // the Adwaita icon name (a "-symbolic" variant)
    Layers layers;
};

// Every symbol of the table, in table order.
const QList<Symbol>& table();

// The Adwaita icon of `symbol`; empty for a name not in the table.
QString iconName(const QString& symbol);

// The SVG file of the icon in the Adwaita theme of $XDG_DATA_DIRS; empty when it is not installed.
QString iconFile(const QString& iconName);

// `symbol` drawn into a square of `size` device-independent pixels at `devicePixelRatio`, the glyph in
// `primary`, the second layer (see Layers) in `secondary`. A transparent image for an unknown or missing symbol.
QImage image(const QString& symbol, int size, const QColor& primary, const QColor& secondary = QColor(),
             qreal devicePixelRatio = 1.0);

} // namespace SymbolIcons
