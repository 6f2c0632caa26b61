#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char magic[] = "QKI1";
constexpr qsizetype headerBytes = 8;
constexpr int connectionTimeoutMs = 5000;
const QByteArray okAnswer = QByteArrayLiteral("ok\n");
const QByteArray refusedAnswer = QByteArrayLiteral("refused\n");

QString systemError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The user id at the other end of a connected local socket; -1 when it cannot be told.
long peerUid(const QLocalSocket& socket) {
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    const auto fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

bool peerIsUs(const QLocalSocket& socket) {
    return peerUid(socket) == long(::geteuid());
}

bool isCleanAbsolutePath(const QString& path) {
    return !path.isEmpty() && path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)) &&
           QDir::cleanPath(path) == path && path.toUtf8().size() <= SingleInstance::maxPathBytes;
}

// One connection to the server: collects the message, answers it, closes.
class Connection : public QObject {
public:
    Connection(QLocalSocket* socket, InstanceServer* server) : QObject(server), m_socket(socket), m_server(server) {
        socket->setParent(this);
        socket->setReadBufferSize(64 * 1024);
        connect(socket, &QLocalSocket::readyRead, this, &Connection::read);
        connect(socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
        m_timer.start(connectionTimeoutMs);
        read();
    }

private:
    void read() {
        if (m_done)
            return;
        m_buffer += m_socket->read(headerBytes + SingleInstance::maxPayloadBytes + 1 - m_buffer.size());
        if (m_buffer.size() < headerBytes)
            return;
        if (!m_buffer.startsWith(magic)) {
            finish(false);
            return;
        }
        const auto length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
        if (length > quint32(SingleInstance::maxPayloadBytes) || m_buffer.size() > headerBytes + qsizetype(length)) {
            finish(false);
            return;
        }
        if (m_buffer.size() < headerBytes + qsizetype(length))
            return;
        const std::optional<InstanceRequest> request = SingleInstance::decode(m_buffer.mid(headerBytes));
        finish(request.has_value());
        if (request)
            Q_EMIT m_server->requestReceived(*request);
    }

    void finish(bool accepted) {
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        m_buffer.clear();
        m_socket->write(accepted ? okAnswer : refusedAnswer);
        m_socket->disconnectFromServer(); // after the answer is written; then `disconnected` deletes this
    }

    QLocalSocket* m_socket;
    InstanceServer* m_server;
    QByteArray m_buffer;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace

namespace SingleInstance {

QString folder(QString* error) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        if (error)
            *error = QStringLiteral("no runtime folder ($XDG_RUNTIME_DIR)");
        return {};
    }
    const QString path = QDir::cleanPath(runtime) + QStringLiteral("/Quietkeep");
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = systemError(QStringLiteral("cannot create ") + path);
        return {};
    }
    // Checked and tightened through a descriptor of the folder itself, so a link put there in between is not
    // followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status = {};
    const bool opened = fd >= 0 && ::fstat(fd, &status) == 0;
    const bool ours = opened && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    const bool tight = ours && ((status.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0)
        ::close(fd);
    if (!tight) {
        if (error)
            *error = path + QStringLiteral(" is not a private folder of this user");
        return {};
    }
    return path;
}

QString socketPath() {
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/instance.socket");
}

QByteArray encode(const InstanceRequest& request) {
    QJsonObject object;
    object.insert(QStringLiteral("lock"), request.lock);
    object.insert(QStringLiteral("paths"), QJsonArray::fromStringList(request.paths));
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray message(magic, 4);
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    message.append(length, 4);
    return message + payload;
}

std::optional<InstanceRequest> decode(const QByteArray& payload) {
    if (payload.size() > maxPayloadBytes)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue lock = object.value(QStringLiteral("lock"));
    const QJsonValue paths = object.value(QStringLiteral("paths"));
    if (object.size() != 2 || !lock.isBool() || !paths.isArray())
        return std::nullopt;
    InstanceRequest request;
    request.lock = lock.toBool();
    for (const QJsonValue& path : paths.toArray()) {
        if (!path.isString() || !isCleanAbsolutePath(path.toString()))
            return std::nullopt;
        request.paths.append(path.toString());
    }
    return request;
}

} // namespace SingleInstance

std::optional<InstanceLock> InstanceLock::tryAcquire(QString* error) {
    const QString dir = SingleInstance::folder(error);
    if (dir.isEmpty())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/instance.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(QStringLiteral("cannot open the instance lock"));
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (error)
            *error = errno == EWOULDBLOCK ? QString() : systemError(QStringLiteral("cannot take the instance lock"));
        ::close(fd);
        return std::nullopt;
    }
    return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const InstanceLock&, QString* error) {
    const QString path = SingleInstance::socketPath();
    if (path.isEmpty()) {
        SingleInstance::folder(error);
        return nullptr;
    }
    QLocalServer::removeServer(path); // stale: its owner would hold the lock
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        if (error)
            *error = server->errorString();
        delete server;
        return nullptr;
    }
    return std::unique_ptr<InstanceServer>(new InstanceServer(server));
}

InstanceServer::InstanceServer(QLocalServer* server) : m_server(server) {
    server->setParent(this);
    connect(server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    m_server->close(); // removes the socket file
}

QString InstanceServer::socketPath() const {
    return m_server->fullServerName();
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsUs(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, this);
    }
}

namespace InstanceClient {

Outcome handOver(const InstanceRequest& request, int timeoutMs, QString* error) {
    const QString path = SingleInstance::socketPath();
    if (path.isEmpty()) {
        SingleInstance::folder(error);
        return Outcome::failed;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The running instance may be starting (lock taken, not listening yet) or may just have ended.
        if (std::optional<InstanceLock> free = InstanceLock::tryAcquire())
            return Outcome::noInstance;
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))))) {
            QThread::msleep(50);
            continue;
        }
        if (!peerIsUs(socket)) {
            if (error)
                *error = QStringLiteral("the instance socket belongs to another user");
            return Outcome::failed;
        }
        socket.write(SingleInstance::encode(request));
        const auto remaining = [&] { return int(qMax(qint64(1), deadline.remainingTime())); };
        while (socket.bytesToWrite() > 0 && !deadline.hasExpired() && socket.waitForBytesWritten(remaining())) {
        }
        // The answer is one short line; the server closes the connection after it.
        QByteArray answer = socket.readAll();
        while (!answer.contains('\n') && answer.size() < 16 && !deadline.hasExpired() &&
               socket.waitForReadyRead(remaining()))
            answer += socket.readAll();
        answer += socket.readAll();
        if (answer == okAnswer)
            return Outcome::delivered;
        if (answer == refusedAnswer)
            return Outcome::refused;
        if (error)
            *error = QStringLiteral("the running instance did not answer");
        return Outcome::failed;
    }
    if (error)
        *error = QStringLiteral("the running instance does not accept connections");
    return Outcome::failed;
}

} // namespace InstanceClient
