#include "store/AppThemeMode.h"

namespace AppThemeModes {

namespace {

struct ModeInfo {
    AppThemeMode mode;
    const char* raw;
    const char* symbol;
};
const ModeInfo modes[] = {
    {AppThemeMode::system, "System", "circle.lefthalf.filled"},
    {AppThemeMode::light, "Light", "sun.max.fill"},
    {AppThemeMode::dark, "Dark", "moon.stars.fill"},
};

const ModeInfo& info(AppThemeMode mode) {
    for (const ModeInfo& entry : modes)
        if (entry.mode == mode)
            return entry;
    return modes[0];
}

} // namespace

const QList<AppThemeMode>& allCases() {
    static const QList<AppThemeMode> cases{AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark};
    return cases;
}

QString rawValue(AppThemeMode mode) {
    return QString::fromLatin1(info(mode).raw);
}

std::optional<AppThemeMode> fromRaw(const QString& raw) {
    for (const ModeInfo& entry : modes)
        if (raw == QLatin1String(entry.raw))
            return entry.mode;
    return std::nullopt;
}

QString symbol(AppThemeMode mode) {
    return QString::fromLatin1(info(mode).symbol);
}

std::optional<bool> forcedDark(AppThemeMode mode) {
    if (mode == AppThemeMode::system)
        return std::nullopt;
    return mode == AppThemeMode::dark;
}

} // namespace AppThemeModes
