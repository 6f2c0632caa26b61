#pragma once

#include <QIcon>
#include <QString>

// The icon of an installed application, from the Icon key of its desktop entry through the icon theme.
namespace ApplicationIcon {

// The icon named by the desktop entry at `desktopEntryPath` (an icon name looked up in the icon theme, or an
// absolute image path); the theme's generic program icon when the entry names none or it cannot be found.
QIcon forDesktopEntry(const QString& desktopEntryPath);

// The Icon value of the entry's "[Desktop Entry]" group; empty when there is none or the file cannot be read.
QString iconKey(const QString& desktopEntryPath);

} // namespace ApplicationIcon
