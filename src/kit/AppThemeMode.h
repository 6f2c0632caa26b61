#pragma once

#include <QList>
#include <QPalette>
#include <QString>

#include <optional>

// The user's appearance choice: follow the desktop, or force light or dark.
enum class AppThemeMode { system, light, dark };

namespace AppThemeModes {

const QList<AppThemeMode>& allCases(); // in case order: System, Light, Dark
QString rawValue(AppThemeMode mode);   // also the mode's id
std::optional<AppThemeMode> fromRaw(const QString& raw); // exactly the three raw values, case-sensitive
QString symbol(AppThemeMode mode);     // the symbol name, drawn through the icon table

// The forced appearance of the mode: nothing for `system` (follow the desktop), else whether it is dark.
std::optional<bool> forcedDark(AppThemeMode mode);

// Pushes the mode onto the application and its current windows (GUI thread, after the application exists).
void applyToApp(AppThemeMode mode);

// The palette of the brand colours for the light or the dark appearance, for a view that keeps one appearance.
QPalette palette(bool dark);

// Whether the application currently draws in the dark appearance: the applied mode's forced appearance, or the
// desktop's colour scheme when it follows the desktop.
bool isDarkAppearance();

} // namespace AppThemeModes
