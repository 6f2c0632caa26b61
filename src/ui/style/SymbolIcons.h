#pragma once

#include <QColor>
#include <QIcon>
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
    badged,      // the glyph with a small badge glyph in its lower-right corner (secondary colour when given)
    halfCircle,  // drawn in code, no icon: a ring whose left half is filled
    drawn,       // drawn in code, no icon: a shape of its own for the symbols Adwaita has no match for
};

struct Symbol {
    const char* name;     // the program's symbol name
    const char* iconName; // the Adwaita icon name (a "-symbolic" variant); empty when drawn in code
    Layers layers;
    const char* badgeIconName = ""; // the badge's Adwaita icon, for Layers::badged
};

// Every symbol of the table, in table order.
const QList<Symbol>& table();

// The table's row of `symbol`; nullptr for a name not in the table.
const Symbol* find(const QString& symbol);

// The Adwaita icon of `symbol`; empty for a name not in the table or drawn in code.
QString iconName(const QString& symbol);

// The SVG file of the icon in the Adwaita theme of $XDG_DATA_DIRS; empty when it is not installed.
QString iconFile(const QString& iconName);

// `symbol` as an icon in one colour, drawn at whatever size it is asked for (buttons, menus, list views).
QIcon icon(const QString& symbol, const QColor& colour);

// `symbol` drawn into a square of `size` device-independent pixels at `devicePixelRatio`, the glyph in
// `primary`, the second layer (see Layers) in `secondary`. A transparent image for an unknown or missing symbol.
QImage image(const QString& symbol, int size, const QColor& primary, const QColor& secondary = QColor(),
             qreal devicePixelRatio = 1.0);

} // namespace SymbolIcons
