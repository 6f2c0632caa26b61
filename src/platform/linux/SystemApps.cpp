#include "platform/SystemApps.h"

#include <initializer_list>

namespace SystemApps {

namespace {
QStringList ids(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}
} // namespace

const QStringList& fileManagers() {
    static const QStringList list = ids({"org.gnome.Nautilus", "nautilus", "org.kde.dolphin", "nemo", "thunar",
                                         "org.xfce.thunar", "caja", "pcmanfm", "pcmanfm-qt", "io.elementary.files"});
    return list;
}

const QStringList& protectedApps() {
    static const QStringList list =
        fileManagers() +
        // settings
        ids({"org.gnome.Settings", "gnome-control-center", "systemsettings", "org.kde.systemsettings",
             "xfce-settings-manager", "org.xfce.settings.manager", "cinnamon-settings", "mate-control-center",
             "lxqt-config"}) +
        // terminals
        ids({"org.gnome.Terminal", "org.gnome.Console", "org.kde.konsole", "xfce4-terminal", "org.xfce.terminal",
             "mate-terminal", "xterm", "debian-xterm", "debian-uxterm", "com.gexperts.Tilix", "terminator", "kitty",
             "Alacritty", "lxterminal", "qterminal"}) +
        // system monitors
        ids({"gnome-system-monitor", "org.gnome.SystemMonitor", "org.kde.plasma-systemmonitor", "org.kde.ksysguard",
             "xfce4-taskmanager", "org.xfce.taskmanager", "mate-system-monitor", "lxtask", "htop"}) +
        // display-manager greeters and screen lockers
        ids({"gdm-greeter", "lightdm-gtk-greeter", "slick-greeter", "sddm-greeter", "gnome-screensaver", "xscreensaver",
             "light-locker", "xfce4-screensaver", "mate-screensaver", "cinnamon-screensaver", "kscreenlocker_greet"}) +
        // polkit agents and password prompters
        ids({"polkit-gnome-authentication-agent-1", "org.kde.polkit-kde-authentication-agent-1",
             "polkit-kde-authentication-agent-1", "polkit-mate-authentication-agent-1", "lxpolkit",
             "lxqt-policykit-agent", "xfce-polkit", "gcr-prompter"}) +
        // keyring managers
        ids({"org.gnome.seahorse.Application", "seahorse", "org.kde.kwalletmanager5", "kwalletmanager5"}) +
        // Quietkeep
        ids({"com.ombrelian.quietkeep"});
    return list;
}

} // namespace SystemApps
