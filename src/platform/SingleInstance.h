#pragma once

#include <QMetaType>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;

// What a start of the program asks of the running instance: open or lock these paths, or, without paths, show
// the main window.
struct InstanceRequest {
    bool lock = false;
    QStringList paths; // absolute and clean

    bool operator==(const InstanceRequest&) const = default;
};
Q_DECLARE_METATYPE(InstanceRequest)

// One running instance per user. The running instance holds a lock in the folder "<runtime dir>/Quietkeep"
// (mode 0700, owned by the user) for its whole life and listens on a local socket beside it; a later start finds
// the lock taken and hands its request over the socket. The lock goes with the process however it ends, so a
// socket left by a crashed instance is known to be stale and is replaced.
namespace SingleInstance {

// The folder, created when missing. One that is a link, not a folder or not the user's own is refused; one of
// ours is set to mode 0700. Empty, with `error` set, when it cannot be used.
QString folder(QString* error = nullptr);
QString socketPath(); // empty when the folder cannot be used

// A request is one message: "QKI1", the payload's length (4 bytes, big-endian), then the payload, a JSON object
// {"lock": bool, "paths": [absolute clean paths]}. The answer is one line, "ok" or "refused".
inline constexpr qsizetype maxPayloadBytes = 1 << 20;
inline constexpr qsizetype maxPathBytes = 4096;
QByteArray encode(const InstanceRequest& request);
// The request in a payload; nothing when anything in it is out of shape.
std::optional<InstanceRequest> decode(const QByteArray& payload);

} // namespace SingleInstance

// The running instance's lock: an exclusive lock on "<folder>/instance.lock", released when this object goes.
class InstanceLock {
public:
    // The lock when no other process holds it; nothing when one does or, with `error` set, when the folder or
    // the lock file cannot be used.
    static std::optional<InstanceLock> tryAcquire(QString* error = nullptr);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The running instance's end of the socket. Each connection is answered on its own: a peer of another user, a
// message larger than maxPayloadBytes, one that does not arrive within a few seconds or that does not decode is
// refused and closed; a good one is emitted as requestReceived and answered "ok". GUI thread only.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Listens on socketPath(), replacing a stale socket there (holding `lock` shows that it is stale). Nothing,
    // with `error` set, when that fails; the lock stays the caller's either way, held for the life of the process.
    static std::unique_ptr<InstanceServer> listen(const InstanceLock& lock, QString* error = nullptr);
    ~InstanceServer() override;

    QString socketPath() const;

Q_SIGNALS:
    void requestReceived(const InstanceRequest& request);

private:
    explicit InstanceServer(QLocalServer* server);
    void accept();

    QLocalServer* m_server;
};

// A later start's end: hands `request` to the running instance, waiting up to `timeoutMs` for it (it may still be
// starting). Blocking; needs a QCoreApplication. noInstance when the lock turns out to be free, so the caller
// becomes the running instance itself.
namespace InstanceClient {

enum class Outcome { delivered, refused, noInstance, failed };
Outcome handOver(const InstanceRequest& request, int timeoutMs, QString* error = nullptr);

} // namespace InstanceClient
