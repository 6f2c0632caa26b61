#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class Camera;
enum class CameraAccess;

// Takes one still photo with the default camera and keeps it as "intruder-<UUID>.jpg" in the data folder's
// "Intruders" folder; everything stays on the computer. One process-wide instance, shared(), created on first
// use. Its operations may be awaited on any thread with a running event loop; the camera itself is driven on the
// GUI thread, which also serialises the pending captures, and the picture is encoded and written on the worker
// pool. It never asks the user for camera access.
class IntruderCameraService {
public:
    static IntruderCameraService& shared();

    // The photo's file path, or nothing when no photo was taken or written (camera not authorised or missing,
    // the camera failed, the folder or the file could not be written). Every call ends exactly once: a camera
    // that has not delivered the picture captureTimeLimit() after the capture's turn came ends it with nothing; a
    // call made while another capture is pending waits for that one and then takes a photo of its own. Photos are
    // written atomically with mode 0600 and are never overwritten or deleted here.
    QCoro::Task<std::optional<QString>> captureSnapshot();

    // Whether the program may use the camera: a camera is listed and its device can be opened.
    QCoro::Task<bool> requestPermissionIfNeeded();
    // The same question with its full answer, so that a missing camera can be told from a refused one.
    QCoro::Task<CameraAccess> cameraAccess();

    // "<data folder>/Intruders", computed on each use.
    static QString intrudersDirectory();

    // The photo is requested this long after the camera has started, so that its exposure has settled.
    static constexpr std::chrono::milliseconds warmUpDelay{350};
    static constexpr std::chrono::milliseconds defaultCaptureTimeLimit{8000};

    std::chrono::milliseconds captureTimeLimit() const { return m_timeLimit; }
    // Tests: a frame source instead of the desktop's camera (nullptr restores it) and a shorter time limit.
    // GUI thread, while no capture is pending.
    void setCameraForTesting(std::unique_ptr<Camera> camera);
    void setCaptureTimeLimitForTesting(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    IntruderCameraService(const IntruderCameraService&) = delete;
    IntruderCameraService& operator=(const IntruderCameraService&) = delete;

private:
    class PendingCapture;

    IntruderCameraService();
    ~IntruderCameraService();
    Camera& camera();
    void request(std::shared_ptr<PendingCapture> capture);
    void startNext();
    void finished(PendingCapture* capture);

    std::unique_ptr<Camera> m_camera;
    std::chrono::milliseconds m_timeLimit = defaultCaptureTimeLimit;
    // GUI thread only: the capture running now and the ones waiting for their turn, oldest first.
    std::shared_ptr<PendingCapture> m_current;
    std::vector<std::shared_ptr<PendingCapture>> m_waiting;
};
