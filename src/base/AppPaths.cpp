#include "base/AppPaths.h"

#include "base/Failure.h"
#include "base/PrivateFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString dataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Ombrelian/Quietkeep"));
}

QString runtimeFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return base.isEmpty() ? QString() : QDir::cleanPath(base) + QStringLiteral("/Quietkeep");
}

QString canonicalPath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

void ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("The folder “%1” could not be created.").arg(path));
}

void tightenDataFolder() {
    const QString folder = dataFolder();
    PrivateFolders::tightenIfPresent(folder);
    const QStringList entries =
        QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        PrivateFolders::tightenIfPresent(QDir(folder).filePath(entry));
}

} // namespace AppPaths
