#pragma once

#include "store/AppThemeMode.h"

#include <QPalette>

// The appearance choice applied to the application's windows: a palette of the brand colours, light or dark.
namespace AppThemeModes {

// Pushes the mode onto the application and its current windows (GUI thread, after the application exists).
void applyToApp(AppThemeMode mode);

// The palette of the brand colours for the light or the dark appearance, for a view that keeps one appearance.
QPalette palette(bool dark);

// Whether the application currently draws in the dark appearance: the applied mode's forced appearance, or the
// desktop's colour scheme when it follows the desktop.
bool isDarkAppearance();

} // namespace AppThemeModes
