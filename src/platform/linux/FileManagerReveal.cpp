#include "platform/FileManagerReveal.h"

#include "platform/UrlOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// Long enough for a file manager started by the bus to answer.
constexpr int callTimeoutMs = 10000;

void openFolderOf(const QString& path) {
    UrlOpener::open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
} // namespace

namespace FileManagerReveal {

void showItem(const QString& path) {
    const QFileInfo item(path);
    if (!item.exists() && !item.isSymLink())
        return;
    const QString absolute = QDir::cleanPath(item.absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(absolute);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerService,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, absolute] {
        watcher->deleteLater();
        if (watcher->isError())
            openFolderOf(absolute);
    });
}

} // namespace FileManagerReveal
