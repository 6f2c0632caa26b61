#include "base/AppPaths.h"

#include "base/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString dataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Ombrelian/Quietkeep"));
}

void ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("The folder “%1” could not be created.").arg(path));
}

} // namespace AppPaths
