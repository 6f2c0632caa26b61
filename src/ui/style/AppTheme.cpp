#include "ui/style/AppTheme.h"

#include "platform/DesktopAppearance.h"
#include "ui/style/OmbrelBrand.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace AppThemeModes {

namespace {

// The application's appearance: none until the first applyToApp(), then the forced appearance of the mode.
std::optional<AppThemeMode>& appliedMode() {
    static std::optional<AppThemeMode> mode;
    return mode;
}

QPalette brandPalette(bool dark) {
    using namespace OmbrelBrand;
    QPalette palette;
    const QColor base = bgBaseColor().resolved(dark);
    const QColor text = primaryTextColor().resolved(dark);
    const QColor muted = mutedTextColor().resolved(dark);
    const QColor subtle = subtleTextColor().resolved(dark);
    const QColor sidebar = bgSidebarColor().resolved(dark);
    palette.setColor(QPalette::Window, base);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, sidebar);
    palette.setColor(QPalette::AlternateBase, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, sidebar);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, sidebar);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, subtle);
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accentSoftColor().resolved(dark));
    palette.setColor(QPalette::BrightText, danger());
    palette.setColor(QPalette::Light, sidebar.lighter(130));
    palette.setColor(QPalette::Midlight, sidebar.lighter(115));
    palette.setColor(QPalette::Mid, muted);
    palette.setColor(QPalette::Dark, sidebar.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, subtle);
    return palette;
}

bool isTitledWindow(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    const bool ordinary = type == Qt::Window || type == Qt::Dialog;
    return ordinary && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void applyApplicationPalette() {
    QApplication::setPalette(brandPalette(isDarkAppearance()));
}

void followDesktop() {
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, qApp, [] {
        if (appliedMode() == AppThemeMode::system)
            applyApplicationPalette();
    });
}

} // namespace

QPalette palette(bool dark) {
    return brandPalette(dark);
}

bool isDarkAppearance() {
    const std::optional<AppThemeMode>& mode = appliedMode();
    if (mode) {
        if (const auto dark = forcedDark(*mode))
            return *dark;
    }
    return qApp ? DesktopAppearance::instance().prefersDark() : false;
}

void applyToApp(AppThemeMode mode) {
    appliedMode() = mode;
    followDesktop();
    // 1. The application's appearance, which every window without one of its own takes.
    applyApplicationPalette();
    const QPalette palette = brandPalette(isDarkAppearance());
    // 2. The windows the application has now.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (QString::fromLatin1(window->metaObject()->className()).contains(QLatin1String("StatusBar")))
            continue;
        // A window of its own palette keeps the forced appearance; `system` hands it back to the application's,
        // which follows the desktop live. Either palette's window colour is bgBase.
        window->setPalette(mode == AppThemeMode::system ? QPalette() : palette);
        if (isTitledWindow(window))
            window->setAutoFillBackground(true);
    }
}

} // namespace AppThemeModes
