#include "platform/FileManagerWindows.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QUrl>

#include <QCoro/QCoroDBusPendingCall>

#include <algorithm>
#include <climits>

namespace {
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString locationsProperty = QStringLiteral("OpenWindowsWithLocations");

// A local path for a file URI ("file:///…" or "file://localhost/…"), or nothing.
QString localPathOf(const QString& uri) {
    QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {};
    if (url.host() == QLatin1String("localhost"))
        url.setHost(QString());
    else if (!url.host().isEmpty())
        return {};
    return url.toLocalFile();
}
} // namespace

namespace FileManagerWindows {

QCoro::Task<QStringList> openLocations(std::chrono::milliseconds timeLimit) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return QStringList();
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << fileManagerService << locationsProperty;
    call.setAutoStartService(false); // only a file manager that is running counts
    const int timeoutMs = int(std::clamp<std::chrono::milliseconds::rep>(timeLimit.count(), 1, INT_MAX));
    const QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QStringList();

    // The property maps each window to the locations of its tabs: a{sas}.
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        co_return QStringList();
    const auto windows = qvariant_cast<QDBusArgument>(value);
    if (windows.currentSignature() != QLatin1String("a{sas}"))
        co_return QStringList();

    QStringList paths;
    windows.beginMap();
    while (!windows.atEnd()) {
        QString window;
        QStringList uris;
        windows.beginMapEntry();
        windows >> window >> uris;
        windows.endMapEntry();
        for (const QString& uri : std::as_const(uris)) {
            if (const QString path = localPathOf(uri); !path.isEmpty())
                paths.append(path);
        }
    }
    windows.endMap();
    co_return paths;
}

} // namespace FileManagerWindows
