// The intruder camera: photos from a frame source fed with a generated picture (this machine has no camera),
// every capture ending exactly once, one capture at a time, and the desktop's camera path without a camera.
#include "guard/IntruderCameraService.h"
#include "platform/Camera.h"
#include "support/AwaitTask.h"
#include "support/TestMain.h"

#include <QCameraDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaDevices>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// What the stand-in camera does when it is asked.
enum class Behaviour { deliver, failToStart, failToCapture, neverStart, neverCapture, noDevice };

struct FrameSourceLog {
    int opened = 0;
    int open = 0;     // sessions alive now
    int mostOpen = 0; // the most alive at once
    int stillRequests = 0;
    qint64 warmUpMs = -1; // from started() to the still request, last session
};

QImage generatedPicture() {
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 160, 240, QColor(200, 30, 30));
    painter.fillRect(160, 0, 160, 240, QColor(30, 30, 200));
    return picture;
}

class FrameSourceSession : public CameraSession {
public:
    FrameSourceSession(Behaviour behaviour, FrameSourceLog& log) : m_behaviour(behaviour), m_log(log) {
        ++m_log.opened;
        m_log.mostOpen = qMax(m_log.mostOpen, ++m_log.open);
    }
    ~FrameSourceSession() override { --m_log.open; }

    void start() override {
        if (m_behaviour == Behaviour::neverStart)
            return;
        QTimer::singleShot(10, this, [this] {
            if (m_behaviour == Behaviour::failToStart) {
                Q_EMIT failed();
                return;
            }
            m_started.start();
            Q_EMIT started();
        });
    }

    void requestStill() override {
        ++m_log.stillRequests;
        m_log.warmUpMs = m_started.elapsed();
        if (m_behaviour == Behaviour::neverCapture)
            return;
        QTimer::singleShot(10, this, [this] {
            if (m_behaviour == Behaviour::failToCapture)
                Q_EMIT failed();
            else
                Q_EMIT stillCaptured(generatedPicture());
        });
    }

private:
    Behaviour m_behaviour;
    FrameSourceLog& m_log;
    QElapsedTimer m_started;
};

class FrameSource : public Camera {
public:
    FrameSource(CameraAccess access, Behaviour behaviour, FrameSourceLog& log)
        : m_access(access), m_behaviour(behaviour), m_log(log) {}
    CameraAccess access() override { return m_access; }
    std::unique_ptr<CameraSession> openDefault() override {
        if (m_behaviour == Behaviour::noDevice)
            return nullptr;
        return std::make_unique<FrameSourceSession>(m_behaviour, m_log);
    }

private:
    CameraAccess m_access;
    Behaviour m_behaviour;
    FrameSourceLog& m_log;
};

std::optional<QString> capture() {
    return awaitTask(IntruderCameraService::shared().captureSnapshot());
}

QStringList photos() {
    return QDir(IntruderCameraService::intrudersDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class IntruderCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        m_log = FrameSourceLog();
        IntruderCameraService::shared().setCaptureTimeLimitForTesting(IntruderCameraService::defaultCaptureTimeLimit);
    }

    void cleanup() {
        QTRY_COMPARE(m_log.open, 0); // every session stopped
        IntruderCameraService::shared().setCameraForTesting(nullptr);
    }

    void aPhotoIsWrittenUnderANewName() {
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, Behaviour::deliver, m_log));
        QVERIFY(!QFileInfo::exists(IntruderCameraService::intrudersDirectory()));

        const std::optional<QString> first = capture();
        QVERIFY(first);
        QCOMPARE(QFileInfo(*first).absolutePath(),
                 QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Ombrelian/Quietkeep/Intruders")));
        QVERIFY(QRegularExpression(QStringLiteral("^intruder-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                                  "[0-9A-F]{12}\\.jpg$"))
                    .match(QFileInfo(*first).fileName())
                    .hasMatch());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(*first).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // The folders it made on the way are the user's alone.
        for (const QString& folder : {IntruderCameraService::intrudersDirectory(),
                                      QFileInfo(IntruderCameraService::intrudersDirectory()).path()}) {
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        QImageReader reader(*first);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage photo = reader.read();
        QCOMPARE(photo.size(), QSize(320, 240));
        QVERIFY(qAbs(photo.pixelColor(40, 120).red() - 200) < 20);
        QVERIFY(qAbs(photo.pixelColor(280, 120).blue() - 200) < 20);
        // The still is asked for once the camera has warmed up, and the camera is stopped afterwards.
        QCOMPARE(m_log.stillRequests, 1);
        QVERIFY(m_log.warmUpMs >= IntruderCameraService::warmUpDelay.count() - 5);

        const std::optional<QString> second = capture();
        QVERIFY(second && *second != *first);
        QCOMPARE(photos().size(), 2);
        QVERIFY(photos().contains(QFileInfo(*second).fileName()));
        QVERIFY(QFileInfo::exists(*first)); // never overwritten
    }

    void noPhotoWithoutAccess_data() {
        QTest::addColumn<CameraAccess>("access");
        QTest::addColumn<bool>("permitted");
        QTest::newRow("authorized") << CameraAccess::authorized << true;
        QTest::newRow("denied") << CameraAccess::denied << false;
        QTest::newRow("no camera") << CameraAccess::noCamera << false;
    }

    void noPhotoWithoutAccess() {
        QFETCH(CameraAccess, access);
        QFETCH(bool, permitted);
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(access, Behaviour::deliver, m_log));
        QCOMPARE(awaitTask(service.requestPermissionIfNeeded()), permitted);
        if (permitted)
            return;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(capture(), std::nullopt);
        QVERIFY(clock.elapsed() < 100); // at once, without touching the camera
        QCOMPARE(m_log.opened, 0);
        QVERIFY(photos().isEmpty());
    }

    void everyFailureEndsWithoutAPhoto_data() {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("device cannot be opened") << Behaviour::noDevice;
        QTest::newRow("camera fails to start") << Behaviour::failToStart;
        QTest::newRow("still fails") << Behaviour::failToCapture;
        QTest::newRow("camera never starts") << Behaviour::neverStart;
        QTest::newRow("still never comes") << Behaviour::neverCapture;
    }

    void everyFailureEndsWithoutAPhoto() {
        QFETCH(Behaviour, behaviour);
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, behaviour, m_log));
        service.setCaptureTimeLimitForTesting(600ms);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(capture(), std::nullopt);
        QVERIFY(clock.elapsed() < 600 + 300);
        QVERIFY(photos().isEmpty());
        // The next capture is not held up by the failed one.
        service.setCaptureTimeLimitForTesting(IntruderCameraService::defaultCaptureTimeLimit);
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, Behaviour::deliver, m_log));
        QVERIFY(capture());
    }

    void anUnwritableFolderEndsWithoutAPhoto() {
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, Behaviour::deliver, m_log));
        // A file where the folder belongs.
        QDir().mkpath(QFileInfo(IntruderCameraService::intrudersDirectory()).path());
        QFile blocker(IntruderCameraService::intrudersDirectory());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(capture(), std::nullopt);
        QVERIFY(QFileInfo(IntruderCameraService::intrudersDirectory()).isFile());
    }

    void requestsWhileOneIsPendingGetTheirOwnPhotos() {
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, Behaviour::deliver, m_log));
        std::vector<std::optional<QString>> results(3);
        int done = 0;
        auto one = [&](size_t index) -> QCoro::Task<> {
            results[index] = co_await service.captureSnapshot();
            ++done;
        };
        for (size_t i = 0; i < results.size(); ++i)
            one(i);
        QTRY_COMPARE_WITH_TIMEOUT(done, 3, 10000);
        QSet<QString> paths;
        for (const auto& result : results) {
            QVERIFY(result);
            paths.insert(*result);
        }
        QCOMPARE(paths.size(), 3);
        QCOMPARE(photos().size(), 3);
        QCOMPARE(m_log.mostOpen, 1); // one capture at a time
    }

    void awaitedFromAWorkerThread() {
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(std::make_unique<FrameSource>(CameraAccess::authorized, Behaviour::deliver, m_log));
        // The awaiting coroutine resumes on the worker thread, in the event loop awaitTask() runs there; what was
        // left to delete there goes before the thread returns to the pool, which runs no event loop.
        QFuture<std::optional<QString>> worker = QtConcurrent::run([&service] {
            std::optional<QString> photo = awaitTask(service.captureSnapshot());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return photo;
        });
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 10000);
        QVERIFY(worker.result());
        QVERIFY(QFileInfo::exists(*worker.result()));
    }

    void theDesktopCameraPathWithoutACamera() {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        std::unique_ptr<Camera> desktop = Cameras::system();
        QCOMPARE(desktop->access(), CameraAccess::noCamera);
        QVERIFY(!desktop->openDefault());
        IntruderCameraService& service = IntruderCameraService::shared();
        service.setCameraForTesting(nullptr);
        QCOMPARE(awaitTask(service.requestPermissionIfNeeded()), false);
        QCOMPARE(capture(), std::nullopt);
        QVERIFY(photos().isEmpty());
    }

private:
    FrameSourceLog m_log;
};

QK_TEST_MAIN(IntruderCameraTest)
#include "tst_intruder_camera.moc"
