#pragma once

#include <QList>
#include <QString>

#include <optional>

// The user's appearance choice: follow the desktop, or force light or dark. Applying it to the windows is the user
// interface's part (ui/style/AppTheme.h); the store hands it over through store/Appearance.h.
enum class AppThemeMode { system, light, dark };

namespace AppThemeModes {

const QList<AppThemeMode>& allCases();                   // in case order: System, Light, Dark
QString rawValue(AppThemeMode mode);                     // also the mode's id
std::optional<AppThemeMode> fromRaw(const QString& raw); // exactly the three raw values, case-sensitive
QString symbol(AppThemeMode mode);                       // the symbol name, drawn through the icon table

// The forced appearance of the mode: nothing for `system` (follow the desktop), else whether it is dark.
std::optional<bool> forcedDark(AppThemeMode mode);

} // namespace AppThemeModes
