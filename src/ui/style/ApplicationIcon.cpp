#include "ui/style/ApplicationIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ApplicationIcon {

namespace {

QIcon themeIcon(const QString& name) {
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        return icon;
    // Older programs install their icon only in the shared pixmaps folder.
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("pixmaps/") + name + QLatin1String(suffix));
        if (!file.isEmpty())
            return QIcon(file);
    }
    return {};
}

// The generic program icon of the Adwaita theme (a dependency of ours), which the user's theme may lack.
QIcon adwaitaIcon(const QString& name) {
    QIcon icon;
    const QStringList themes = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita"), QStandardPaths::LocateDirectory);
    for (const QString& theme : themes) {
        const QDir folder(theme);
        for (const QString& size : folder.entryList({QStringLiteral("*x*")}, QDir::Dirs, QDir::Name)) {
            const QDir sizeFolder(folder.filePath(size));
            for (const QString& context : sizeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString file = sizeFolder.filePath(context + QLatin1Char('/') + name + QStringLiteral(".png"));
                if (QFileInfo::exists(file))
                    icon.addFile(file);
            }
        }
        if (!icon.isNull())
            break;
    }
    return icon;
}

// The theme's generic program icon, else Adwaita's: looked up once, as the search of the icon folders is slow and
// every entry without an icon of its own shows it.
QIcon genericIcon() {
    static const QIcon icon = [] {
        const QString generic = QStringLiteral("application-x-executable");
        const QIcon themed = themeIcon(generic);
        return themed.isNull() ? adwaitaIcon(generic) : themed;
    }();
    return icon;
}

} // namespace

QString iconKey(const QString& desktopEntryPath) {
    if (desktopEntryPath.isEmpty())
        return {};
    QFile file(desktopEntryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !line.startsWith(QLatin1String("Icon")))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && QStringView(line).left(equals).trimmed() == QLatin1String("Icon"))
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

QIcon forDesktopEntry(const QString& desktopEntryPath) {
    const QString key = iconKey(desktopEntryPath);
    QIcon icon;
    if (QFileInfo(key).isAbsolute())
        icon = QFileInfo::exists(key) ? QIcon(key) : QIcon();
    else if (!key.isEmpty())
        icon = themeIcon(key);
    return icon.isNull() ? genericIcon() : icon;
}

} // namespace ApplicationIcon
