#include "platform/SystemApps.h"

namespace SystemApps {

const QStringList& fileManagers() {
    static const QStringList ids{
        QStringLiteral("org.gnome.Nautilus"), QStringLiteral("nautilus"),    QStringLiteral("org.kde.dolphin"),
        QStringLiteral("nemo"),               QStringLiteral("thunar"),      QStringLiteral("org.xfce.thunar"),
        QStringLiteral("caja"),               QStringLiteral("pcmanfm"),     QStringLiteral("pcmanfm-qt"),
        QStringLiteral("io.elementary.files"),
    };
    return ids;
}

const QStringList& protectedApps() {
    static const QStringList ids = [] {
        QStringList all = fileManagers();
        all << QStringList{
            // settings
            QStringLiteral("org.gnome.Settings"), QStringLiteral("gnome-control-center"),
            QStringLiteral("systemsettings"), QStringLiteral("org.kde.systemsettings"),
            QStringLiteral("xfce-settings-manager"), QStringLiteral("org.xfce.settings.manager"),
            QStringLiteral("cinnamon-settings"), QStringLiteral("mate-control-center"),
            QStringLiteral("lxqt-config"),
            // terminals
            QStringLiteral("org.gnome.Terminal"), QStringLiteral("org.gnome.Console"),
            QStringLiteral("org.kde.konsole"), QStringLiteral("xfce4-terminal"),
            QStringLiteral("org.xfce.terminal"), QStringLiteral("mate-terminal"), QStringLiteral("xterm"),
            QStringLiteral("debian-xterm"), QStringLiteral("debian-uxterm"), QStringLiteral("com.gexperts.Tilix"),
            QStringLiteral("terminator"), QStringLiteral("kitty"), QStringLiteral("Alacritty"),
            QStringLiteral("lxterminal"), QStringLiteral("qterminal"),
            // system monitors
            QStringLiteral("gnome-system-monitor"), QStringLiteral("org.gnome.SystemMonitor"),
            QStringLiteral("org.kde.plasma-systemmonitor"), QStringLiteral("org.kde.ksysguard"),
            QStringLiteral("xfce4-taskmanager"), QStringLiteral("org.xfce.taskmanager"),
            QStringLiteral("mate-system-monitor"), QStringLiteral("lxtask"), QStringLiteral("htop"),
            // display-manager greeters and screen lockers
            QStringLiteral("gdm-greeter"), QStringLiteral("lightdm-gtk-greeter"), QStringLiteral("slick-greeter"),
            QStringLiteral("sddm-greeter"), QStringLiteral("gnome-screensaver"), QStringLiteral("xscreensaver"),
            QStringLiteral("light-locker"), QStringLiteral("xfce4-screensaver"), QStringLiteral("mate-screensaver"),
            QStringLiteral("cinnamon-screensaver"), QStringLiteral("kscreenlocker_greet"),
            // polkit agents and password prompters
            QStringLiteral("polkit-gnome-authentication-agent-1"),
            QStringLiteral("org.kde.polkit-kde-authentication-agent-1"),
            QStringLiteral("polkit-kde-authentication-agent-1"), QStringLiteral("polkit-mate-authentication-agent-1"),
            QStringLiteral("lxpolkit"), QStringLiteral("lxqt-policykit-agent"), QStringLiteral("xfce-polkit"),
            QStringLiteral("gcr-prompter"),
            // keyring managers
            QStringLiteral("org.gnome.seahorse.Application"), QStringLiteral("seahorse"),
            QStringLiteral("org.kde.kwalletmanager5"), QStringLiteral("kwalletmanager5"),
            // Quietkeep
            QStringLiteral("com.ombrelian.quietkeep"),
        };
        return all;
    }();
    return ids;
}

} // namespace SystemApps
