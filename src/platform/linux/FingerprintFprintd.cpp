#include "platform/Fingerprint.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <functional>
#include <vector>

namespace Fingerprint {

namespace {

const QString serviceName = QStringLiteral("net.reactivated.Fprint");
const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString errorPrefix = QStringLiteral("net.reactivated.Fprint.Error.");
constexpr int callTimeoutMs = 5000;

QString noReader() {
    return QStringLiteral("No fingerprint reader is available.");
}
QString noFingers() {
    return QStringLiteral("No fingerprints are enrolled.");
}

// The service's error in words for the user.
QString describeError(const QDBusError& error) {
    const QString name = error.name();
    if (name == errorPrefix + QStringLiteral("NoSuchDevice") || error.type() == QDBusError::ServiceUnknown ||
        error.type() == QDBusError::Disconnected || error.type() == QDBusError::NoServer)
        return noReader();
    if (name == errorPrefix + QStringLiteral("NoEnrolledPrints"))
        return noFingers();
    if (name == errorPrefix + QStringLiteral("AlreadyInUse"))
        return QStringLiteral("The fingerprint reader is in use by another program.");
    if (name == errorPrefix + QStringLiteral("PermissionDenied"))
        return QStringLiteral("Not allowed to use the fingerprint reader.");
    return error.message().isEmpty() ? QStringLiteral("The fingerprint reader failed.") : error.message();
}

QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    return message;
}

std::optional<QString> defaultDevice(QString* reason) {
    const QDBusMessage reply = QDBusConnection::systemBus().call(
        call(managerPath, managerInterface, QStringLiteral("GetDefaultDevice")), QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *reason = describeError(QDBusError(reply));
        return std::nullopt;
    }
    return qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

QString scanProblem(const QString& result) {
    if (result == QLatin1String("verify-swipe-too-short"))
        return QStringLiteral("Swipe too short. Try again.");
    if (result == QLatin1String("verify-finger-not-centered"))
        return QStringLiteral("Centre your finger on the reader and try again.");
    if (result == QLatin1String("verify-remove-and-retry"))
        return QStringLiteral("Remove your finger and try again.");
    return QStringLiteral("Try again.");
}

} // namespace

Availability availability() {
    if (!QDBusConnection::systemBus().isConnected())
        return {false, noReader()};
    QString reason;
    const std::optional<QString> device = defaultDevice(&reason);
    if (!device)
        return {false, reason};
    const QDBusMessage reply = QDBusConnection::systemBus().call(
        call(*device, deviceInterface, QStringLiteral("ListEnrolledFingers"), {QString()}), QDBus::Block,
        callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {false, describeError(QDBusError(reply))};
    if (qdbus_cast<QStringList>(reply.arguments().constFirst()).isEmpty())
        return {false, noFingers()};
    return {true, {}};
}

struct Verification::Private {
    QString device;
    bool claimed = false;
    bool over = false;
    quint64 attempt = 0; // which start() a deferred claim belongs to
    std::unique_ptr<QDBusServiceWatcher> watcher;
};

Verification::Verification(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

Verification::~Verification() {
    cancel();
}

namespace {

// Sends a call and runs `then` with its reply on the GUI thread, also when `owner` is gone by then (`then`
// checks its own guard), so that a late claim can still be released.
void callAsync(const QDBusMessage& message, std::function<void(const QDBusMessage&)> then) {
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(message, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, then = std::move(then)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

// The service refuses a claim until the previous claim's release has been answered, so a new attempt (the next
// try after a finger that did not match) waits for the releases still on their way.
struct PendingReleases {
    int count = 0;
    std::vector<std::function<void()>> waiting;
};

PendingReleases& pendingReleases() {
    static PendingReleases value;
    return value;
}

void whenReaderReleased(std::function<void()> next) {
    if (pendingReleases().count == 0)
        next();
    else
        pendingReleases().waiting.push_back(std::move(next));
}

// Stops the scan, then releases the reader; both answers are awaited, bounded by the call time limit.
void stopAndRelease(const QString& devicePath) {
    ++pendingReleases().count;
    callAsync(call(devicePath, deviceInterface, QStringLiteral("VerifyStop")), [devicePath](const QDBusMessage&) {
        callAsync(call(devicePath, deviceInterface, QStringLiteral("Release")), [](const QDBusMessage&) {
            if (--pendingReleases().count > 0)
                return;
            const std::vector<std::function<void()>> waiting = std::exchange(pendingReleases().waiting, {});
            for (const std::function<void()>& next : waiting)
                next();
        });
    });
}

} // namespace

void Verification::start() {
    d->over = false;
    QString reason;
    const std::optional<QString> device = defaultDevice(&reason);
    if (!device) {
        d->over = true;
        Q_EMIT finished(Result::error, reason);
        return;
    }
    d->device = *device;
    d->watcher = std::make_unique<QDBusServiceWatcher>(serviceName, QDBusConnection::systemBus(),
                                                       QDBusServiceWatcher::WatchForUnregistration);
    connect(d->watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        d->claimed = false;
        if (!std::exchange(d->over, true))
            Q_EMIT finished(Result::error, QStringLiteral("The fingerprint service stopped."));
    });
    QDBusConnection::systemBus().connect(serviceName, d->device, deviceInterface, QStringLiteral("VerifyStatus"), this,
                                         SLOT(onVerifyStatus(QString, bool)));

    auto fail = [this](const QDBusMessage& reply) {
        cancel();
        Q_EMIT finished(Result::error, describeError(QDBusError(reply)));
    };
    const QPointer<Verification> self(this);
    const QString devicePath = d->device;
    const quint64 attempt = ++d->attempt;
    whenReaderReleased([self, devicePath, attempt, fail] {
        if (!self || self->d->over || self->d->attempt != attempt)
            return;
        callAsync(call(devicePath, deviceInterface, QStringLiteral("Claim"), {QString()}),
                  [self, devicePath, fail](const QDBusMessage& reply) {
                      const bool ok = reply.type() == QDBusMessage::ReplyMessage;
                      if (!self || self->d->over) {
                          if (ok) // cancelled while the claim was on its way
                              stopAndRelease(devicePath);
                          return;
                      }
                      if (!ok)
                          return fail(reply);
                      self->d->claimed = true;
                      callAsync(
                          call(devicePath, deviceInterface, QStringLiteral("VerifyStart"), {QStringLiteral("any")}),
                          [self, fail](const QDBusMessage& started) {
                              if (!self || self->d->over)
                                  return;
                              if (started.type() != QDBusMessage::ReplyMessage)
                                  fail(started);
                          });
                  });
    });
}

void Verification::onVerifyStatus(const QString& result, bool done) {
    if (d->over)
        return;
    const auto finish = [this](Result outcome, const QString& message) {
        d->over = true;
        cancel();
        Q_EMIT finished(outcome, message);
    };
    if (result == QLatin1String("verify-match"))
        return finish(Result::match, {});
    if (result == QLatin1String("verify-no-match"))
        return finish(Result::noMatch, {});
    if (result == QLatin1String("verify-disconnected"))
        return finish(Result::error, QStringLiteral("The fingerprint reader was disconnected."));
    if (result == QLatin1String("verify-unknown-error"))
        return finish(Result::error, QStringLiteral("The fingerprint reader failed."));
    Q_EMIT retryNeeded(scanProblem(result));
    if (done) { // the service ended this scan: start the next one
        QDBusConnection::systemBus().asyncCall(call(d->device, deviceInterface, QStringLiteral("VerifyStop")));
        QDBusConnection::systemBus().asyncCall(
            call(d->device, deviceInterface, QStringLiteral("VerifyStart"), {QStringLiteral("any")}));
    }
}

void Verification::cancel() {
    d->over = true;
    d->watcher.reset();
    if (d->device.isEmpty())
        return;
    QDBusConnection::systemBus().disconnect(serviceName, d->device, deviceInterface, QStringLiteral("VerifyStatus"),
                                            this, SLOT(onVerifyStatus(QString, bool)));
    // Calls reach the service in order, so a VerifyStart still on its way is stopped too.
    if (d->claimed)
        stopAndRelease(d->device);
    d->claimed = false;
    d->device.clear();
}

} // namespace Fingerprint
