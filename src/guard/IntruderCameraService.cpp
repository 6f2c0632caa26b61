#include "guard/IntruderCameraService.h"

#include "base/AppPaths.h"
#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "base/PrivateFolders.h"
#include "platform/Camera.h"
#include "records/Text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace {

using PhotoPath = std::optional<QString>;

// Runs `work` on the GUI thread, at once when called there; without an application it does not run.
bool runOnGuiThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, std::move(work));
    return true;
}

template <typename T> void settle(QPromise<T>& promise, T value) {
    promise.addResult(std::move(value));
    promise.finish();
}

// Encodes the picture as JPEG and writes it under a new name; runs on the worker pool.
PhotoPath writePhoto(const QImage& picture) {
    if (picture.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG"))
        return std::nullopt;
    try {
        const QString folder = IntruderCameraService::intrudersDirectory();
        PrivateFolders::ensure(folder);
        const QString path =
            QDir(folder).filePath(QStringLiteral("intruder-") + uuidText(QUuid::createUuid()) + QStringLiteral(".jpg"));
        writeFileAtomically(path, jpeg, 0600);
        return path;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

// One call of captureSnapshot(): its camera session, its time limit and the promise its caller awaits. Lives on
// the GUI thread; finish() completes the promise once, stops the camera and hands the turn to the next capture.
class IntruderCameraService::PendingCapture : public QObject {
public:
    PendingCapture(IntruderCameraService* service, std::shared_ptr<QPromise<PhotoPath>> promise)
        : m_service(service), m_promise(std::move(promise)) {}

    void begin(std::chrono::milliseconds timeLimit) {
        // The limit bounds the camera; once the picture is in hand, writing it is waited for.
        m_timeLimit.setSingleShot(true);
        connect(&m_timeLimit, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        m_timeLimit.start(timeLimit);
        m_session = m_service->camera().openDefault();
        if (!m_session) {
            finish(std::nullopt);
            return;
        }
        CameraSession* session = m_session.get();
        connect(session, &CameraSession::failed, this, [this] { finish(std::nullopt); });
        connect(session, &CameraSession::started, this,
                [this, session] { QTimer::singleShot(warmUpDelay, session, [session] { session->requestStill(); }); });
        connect(session, &CameraSession::stillCaptured, this, [this](const QImage& picture) {
            m_timeLimit.stop();
            stopCamera();
            auto* watcher = new QFutureWatcher<PhotoPath>(this);
            connect(watcher, &QFutureWatcher<PhotoPath>::finished, this,
                    [this, watcher] { finish(watcher->result()); });
            watcher->setFuture(QtConcurrent::run(writePhoto, picture));
        });
        session->start();
    }

    void finish(PhotoPath path) {
        if (m_finished)
            return;
        m_finished = true;
        stopCamera();
        settle(*m_promise, std::move(path));
        m_service->finished(this);
    }

private:
    void stopCamera() {
        // The session may be the sender of the signal being handled.
        if (m_session)
            m_session.release()->deleteLater();
    }

    IntruderCameraService* m_service;
    std::shared_ptr<QPromise<PhotoPath>> m_promise;
    std::unique_ptr<CameraSession> m_session;
    QTimer m_timeLimit;
    bool m_finished = false;
};

IntruderCameraService::IntruderCameraService() = default;
IntruderCameraService::~IntruderCameraService() = default;

IntruderCameraService& IntruderCameraService::shared() {
    // Created on first use and never released, like the process it serves.
    static auto* service = new IntruderCameraService;
    return *service;
}

QString IntruderCameraService::intrudersDirectory() {
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("Intruders"));
}

Camera& IntruderCameraService::camera() {
    if (!m_camera)
        m_camera = Cameras::system();
    return *m_camera;
}

void IntruderCameraService::setCameraForTesting(std::unique_ptr<Camera> camera) {
    m_camera = std::move(camera);
}

QCoro::Task<std::optional<QString>> IntruderCameraService::captureSnapshot() {
    auto promise = std::make_shared<QPromise<PhotoPath>>();
    promise->start();
    const QFuture<PhotoPath> result = promise->future();
    // On the GUI thread: no photo at all unless the camera may be used, else a capture in its turn.
    const bool queued = runOnGuiThread([this, promise] {
        if (camera().access() != CameraAccess::authorized)
            settle(*promise, PhotoPath());
        else
            request(std::make_shared<PendingCapture>(this, promise));
    });
    if (!queued)
        settle(*promise, PhotoPath());
    co_return co_await result;
}

QCoro::Task<bool> IntruderCameraService::requestPermissionIfNeeded() {
    const CameraAccess access = co_await cameraAccess();
    co_return access == CameraAccess::authorized;
}

QCoro::Task<CameraAccess> IntruderCameraService::cameraAccess() {
    auto promise = std::make_shared<QPromise<CameraAccess>>();
    promise->start();
    const QFuture<CameraAccess> result = promise->future();
    if (!runOnGuiThread([this, promise] { settle(*promise, camera().access()); }))
        settle(*promise, CameraAccess::noCamera);
    co_return co_await result;
}

void IntruderCameraService::request(std::shared_ptr<PendingCapture> capture) {
    m_waiting.push_back(std::move(capture));
    startNext();
}

void IntruderCameraService::startNext() {
    if (m_current || m_waiting.empty())
        return;
    m_current = m_waiting.front();
    m_waiting.erase(m_waiting.begin());
    m_current->begin(m_timeLimit);
}

void IntruderCameraService::finished(PendingCapture* capture) {
    if (!m_current || m_current.get() != capture)
        return;
    // Released once control is back in the event loop: the capture may be running one of its own handlers.
    std::shared_ptr<PendingCapture> done = std::move(m_current);
    QTimer::singleShot(0, QCoreApplication::instance(), [done] {});
    startNext();
}
