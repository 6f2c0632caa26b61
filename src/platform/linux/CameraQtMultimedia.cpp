#include "platform/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A medium-sized picture, like the capture preset of that name: the format closest to 640 × 480.
QCameraFormat mediumFormat(const QCameraDevice& device) {
    QCameraFormat best;
    int bestDistance = 0;
    for (const QCameraFormat& format : device.videoFormats()) {
        const int distance = qAbs(format.resolution().width() - 640) + qAbs(format.resolution().height() - 480);
        if (best.isNull() || distance < bestDistance) {
            best = format;
            bestDistance = distance;
        }
    }
    return best;
}

class QtCameraSession : public CameraSession {
public:
    explicit QtCameraSession(const QCameraDevice& device) : m_camera(device) {
        const QCameraFormat format = mediumFormat(device);
        if (!format.isNull())
            m_camera.setCameraFormat(format);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        connect(&m_camera, &QCamera::activeChanged, this, [this](bool active) {
            if (active && !m_startReported) {
                m_startReported = true;
                Q_EMIT started();
            }
        });
        connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
            if (error != QCamera::NoError)
                Q_EMIT failed();
        });
        connect(&m_capture, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
            if (ready && m_stillWanted)
                captureNow();
        });
        connect(&m_capture, &QImageCapture::imageCaptured, this,
                [this](int, const QImage& picture) { Q_EMIT stillCaptured(picture); });
        connect(&m_capture, &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString&) { Q_EMIT failed(); });
    }

    ~QtCameraSession() override { m_camera.stop(); }

    void start() override { m_camera.start(); }

    void requestStill() override {
        m_stillWanted = true;
        if (m_capture.isReadyForCapture())
            captureNow();
    }

private:
    void captureNow() {
        m_stillWanted = false;
        if (m_capture.capture() < 0)
            Q_EMIT failed();
    }

    QCamera m_camera;
    QMediaCaptureSession m_session;
    QImageCapture m_capture;
    bool m_startReported = false;
    bool m_stillWanted = false;
};

class QtMultimediaCamera : public Camera {
public:
    CameraAccess access() override {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            return CameraAccess::noCamera;
        // The backends name a video device by its node; a node we may not open means no permission.
        const QByteArray node = device.id();
        if (node.startsWith("/dev/")) {
            const int fd = ::open(node.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return errno == EACCES || errno == EPERM ? CameraAccess::denied : CameraAccess::noCamera;
            ::close(fd);
        }
        return CameraAccess::authorized;
    }

    std::unique_ptr<CameraSession> openDefault() override {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtCameraSession>(device);
    }
};

} // namespace

namespace Cameras {
std::unique_ptr<Camera> system() {
    return std::make_unique<QtMultimediaCamera>();
}
} // namespace Cameras
