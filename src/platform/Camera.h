#pragma once

#include <QImage>
#include <QObject>

#include <memory>

// The default camera, for one still picture at a time. Tests replace it with a frame source of their own.
enum class CameraAccess {
    authorized, // a camera is listed and its device can be opened
    denied,     // a camera is listed but this user may not open it
    noCamera,
};

// One use of the camera: started, asked for one still, then destroyed (which stops the camera). Each request
// reports exactly one of its signals, on the thread the session lives in (the GUI thread); a session that never
// answers is ended by its owner's time limit.
class CameraSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;        // started() once frames flow, or failed()
    virtual void requestStill() = 0; // stillCaptured() or failed()

Q_SIGNALS:
    void started();
    void stillCaptured(const QImage& picture);
    void failed();
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual CameraAccess access() = 0;
    // A stopped session on the default camera; nothing when there is no camera or its device cannot be used.
    virtual std::unique_ptr<CameraSession> openDefault() = 0;
};

namespace Cameras {
// The desktop's default video input through Qt Multimedia. GUI thread only.
std::unique_ptr<Camera> system();
} // namespace Cameras
