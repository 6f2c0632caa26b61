// The single-instance channel: the lock, the private folder, the socket's hand-over and its refusals, with real
// local sockets in a private XDG_RUNTIME_DIR.
#include "platform/SingleInstance.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtEndian>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString runtimeFolder() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Quietkeep");
}

mode_t modeOf(const QString& path) {
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QByteArray message(const QByteArray& payload) {
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    return QByteArrayLiteral("QKI1") + QByteArray(length, 4) + payload;
}

// Sends `bytes` as they are and returns what the server answers before it closes the connection.
QByteArray sendRaw(const QString& socketPath, const QByteArray& bytes, bool closeAfterWriting = false) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return "no connection";
    socket.write(bytes);
    socket.flush();
    if (closeAfterWriting) {
        socket.disconnectFromServer();
        return {};
    }
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
        },
        8000);
    return answer + socket.readAll();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::optional<InstanceLock> m_lock;
    std::unique_ptr<InstanceServer> m_server;

    void listen() {
        m_lock = InstanceLock::tryAcquire();
        QVERIFY(m_lock);
        QString error;
        m_server = InstanceServer::listen(*m_lock, &error);
        QVERIFY2(m_server, qPrintable(error));
    }

private Q_SLOTS:
    void init() {
        m_server.reset();
        m_lock.reset();
        QDir(runtimeFolder()).removeRecursively();
    }
    void cleanup() {
        m_server.reset();
        m_lock.reset();
    }

    void lockIsHeldByOneAtATime() {
        std::optional<InstanceLock> first = InstanceLock::tryAcquire();
        QVERIFY(first);
        QString error = QStringLiteral("unset");
        QVERIFY(!InstanceLock::tryAcquire(&error));
        QVERIFY2(error.isEmpty(), qPrintable(error)); // taken is no error
        first.reset();
        QVERIFY(InstanceLock::tryAcquire());
    }

    // A server that cannot listen (here a folder where its socket goes) leaves the lock held: a later start finds
    // it taken and fails instead of running as an instance of its own.
    void lockOutlivesAServerThatCannotListen() {
        QVERIFY(QDir().mkpath(SingleInstance::socketPath()));
        m_lock = InstanceLock::tryAcquire();
        QVERIFY(m_lock);
        QString error;
        QVERIFY(!InstanceServer::listen(*m_lock, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!InstanceLock::tryAcquire());
        QCOMPARE(InstanceClient::handOver({}, 1500, &error), InstanceClient::Outcome::failed);
        QVERIFY(QFileInfo(SingleInstance::socketPath()).isDir()); // left as it was found
    }

    void folderIsPrivate_data() {
        QTest::addColumn<QString>("before"); // what is there before
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing") << "" << true;
        QTest::newRow("our folder, open to others") << "folder 0755" << true;
        QTest::newRow("a link to a folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void folderIsPrivate() {
        QFETCH(QString, before);
        QFETCH(bool, usable);
        const QString path = runtimeFolder();
        const QString elsewhere = TestEnvironment::root() + QStringLiteral("/elsewhere");
        QDir().mkpath(elsewhere);
        if (before == QLatin1String("folder 0755")) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        } else if (before == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (before == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString error;
        const QString folder = SingleInstance::folder(&error);
        QCOMPARE(!folder.isEmpty(), usable);
        if (usable) {
            QCOMPARE(folder, path);
            QCOMPARE(modeOf(path), mode_t(0700));
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(!InstanceLock::tryAcquire());
        }
        QFile::remove(path);
    }

    void requestIsHandedOver_data() {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("show the window") << false << QStringList();
        QTest::newRow("open a container") << false << QStringList{"/home/u/Report.QKEEP"};
        QTest::newRow("lock odd names") << true
                                        << QStringList{"/tmp/with space", "/tmp/new\nline", "/tmp/ünïcødé ✓",
                                                       "/tmp/\"quoted\""};
    }
    void requestIsHandedOver() {
        QFETCH(bool, lock);
        QFETCH(QStringList, paths);
        listen();
        QSignalSpy received(m_server.get(), &InstanceServer::requestReceived);
        const InstanceRequest request{lock, paths};
        // The later start blocks while it waits for the answer: on a thread of its own here.
        QFuture<InstanceClient::Outcome> outcome =
            QtConcurrent::run([request] { return InstanceClient::handOver(request, 5000); });
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<InstanceRequest>(), request);
        QTRY_VERIFY(outcome.isFinished());
        QCOMPARE(outcome.result(), InstanceClient::Outcome::delivered);
    }

    void malformedMessagesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto json = [](const char* text) { return message(QByteArray(text)); };
        QTest::newRow("another protocol") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("longer than allowed")
            << QByteArray("QKI1") + QByteArray::fromHex("00100001") + QByteArray(64, 'x');
        QTest::newRow("more than announced") << message("{\"lock\":false,\"paths\":[]}") + "trailing";
        QTest::newRow("not JSON") << json("lock everything");
        QTest::newRow("not an object") << json("[\"/tmp/a\"]");
        QTest::newRow("unknown member") << json("{\"lock\":false,\"paths\":[],\"run\":\"rm -rf ~\"}");
        QTest::newRow("lock not a flag") << json("{\"lock\":\"yes\",\"paths\":[]}");
        QTest::newRow("paths missing") << json("{\"lock\":true}");
        QTest::newRow("relative path") << json("{\"lock\":true,\"paths\":[\"Documents/a\"]}");
        QTest::newRow("unclean path") << json("{\"lock\":true,\"paths\":[\"/home/u/../../etc/passwd\"]}");
        QTest::newRow("empty path") << json("{\"lock\":true,\"paths\":[\"\"]}");
        QTest::newRow("path not text") << json("{\"lock\":true,\"paths\":[7]}");
        QTest::newRow("path too long") << message("{\"lock\":true,\"paths\":[\"/" + QByteArray(5000, 'a') + "\"]}");
    }
    void malformedMessagesAreRefused() {
        QFETCH(QByteArray, bytes);
        listen();
        QSignalSpy received(m_server.get(), &InstanceServer::requestReceived);
        QCOMPARE(sendRaw(m_server->socketPath(), bytes), QByteArray("refused\n"));
        // The server goes on serving.
        QCOMPARE(sendRaw(m_server->socketPath(), SingleInstance::encode({true, {"/tmp/a"}})), QByteArray("ok\n"));
        QCOMPARE(received.size(), 1);
    }

    void cutOffAndSilentClientsAreDropped() {
        listen();
        QSignalSpy received(m_server.get(), &InstanceServer::requestReceived);
        const QByteArray whole = SingleInstance::encode({false, {"/tmp/a.qkeep"}});
        sendRaw(m_server->socketPath(), whole.left(whole.size() - 3), true);
        // A client that connects and sends nothing is answered after a few seconds, not held forever.
        QCOMPARE(sendRaw(m_server->socketPath(), QByteArray()), QByteArray("refused\n"));
        QCOMPARE(received.size(), 0);
    }

    void staleSocketIsTakenOver() {
        // A crashed instance leaves its socket file behind, with nobody listening.
        QVERIFY(!SingleInstance::folder().isEmpty());
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(QFile::decodeName(path)));

        // A later start finds the lock free: it is to run itself.
        QCOMPARE(InstanceClient::handOver({}, 2000), InstanceClient::Outcome::noInstance);
        listen();
        QCOMPARE(sendRaw(m_server->socketPath(), SingleInstance::encode({})), QByteArray("ok\n"));
    }
};

QK_TEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
