#pragma once

// Helpers for the tests of the guard's triggers and window-close sweep: items sealed and opened again for real,
// and real processes that hold files open. The guard's private operations come from GuardTestSupport.h.

#include "sealing/FileLockerService.h"
#include "store/VaultStore.h"
#include "support/GuardTestSupport.h"
#include "support/VaultTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace GuardTest {

// What the guard's integration tests need and lack: the session harness with dbusmock; empty when all is there.
inline QString missingHarness() {
    if (qEnvironmentVariableIsEmpty("QK_TRIGGERS_WORK"))
        return QStringLiteral("needs tests/harness/triggers-session.sh");
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/__init__.py")))
        return QStringLiteral("python3-dbusmock is not installed");
    return QString();
}

inline QStringList eventLines(const VaultStore& store) {
    QStringList lines;
    for (const AuditEvent& event : store.events())
        lines.append(AuditEvent::rawValue(event.kind) + u'|' + event.targetName + u'|' + event.detail);
    return lines;
}

// The events of one kind, newest first.
inline QStringList eventLines(const VaultStore& store, AuditEvent::Kind kind) {
    return eventLines(store).filter(AuditEvent::rawValue(kind) + u'|');
}

// Seals `path` (a file or a folder) and opens it again as the store's unseal does once the user has
// authenticated (the authentication itself is the auth tests' business); the opened record.
inline ProtectedFileItem openedItem(VaultStore& store, const QString& path) {
    awaitTask(store.protectFileOrFolder(QUrl::fromLocalFile(path)));
    QList<ProtectedFileItem> files = store.protectedFiles();
    for (ProtectedFileItem& item : files) {
        if (item.originalPath != path)
            continue;
        awaitTask(FileLockerService::unlockInPlace(item));
        item.isLocked = false;
        store.setProtectedFiles(files);
        QHash<QUuid, Timestamp> unlockedAt = store.fileUnlockedAt();
        unlockedAt.insert(item.id, Timestamp::now());
        store.setFileUnlockedAt(unlockedAt);
        return item;
    }
    return {};
}

inline const ProtectedFileItem* findItem(const VaultStore& store, const QUuid& id) {
    for (const ProtectedFileItem& item : store.protectedFiles())
        if (item.id == id)
            return &item;
    return nullptr;
}

inline bool isSealed(const VaultStore& store, const QUuid& id) {
    const ProtectedFileItem* item = findItem(store, id);
    return item && item->isLocked && QFile::exists(item->lockedPath) && !QFileInfo::exists(item->originalPath);
}

// A real process that holds `path` open (descriptor 3) until it is destroyed; it runs `program` (any executable,
// by default sleep), so the lister reports the program's name for it.
class FileHolder {
public:
    explicit FileHolder(const QString& path, const QString& program = QStringLiteral("/usr/bin/sleep")) {
        m_process.setProgram(QStringLiteral("/bin/bash"));
        m_process.setArguments({QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\" && exec \"$2\" 600"),
                                QStringLiteral("holder"), path, program});
        m_process.start();
        m_ready = m_process.waitForStarted(5000) && waitForDescriptor(path, QFileInfo(program).fileName());
    }
    ~FileHolder() { release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool isReady() const { return m_ready; }
    void release() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    // Until the process runs the program and its descriptor 3 names the path.
    bool waitForDescriptor(const QString& path, const QString& name) {
        const QString proc = QStringLiteral("/proc/") + QString::number(m_process.processId());
        for (int i = 0; i < 200; ++i) {
            QFile comm(proc + QStringLiteral("/comm"));
            const bool named = comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name;
            if (named && QFileInfo(proc + QStringLiteral("/fd/3")).symLinkTarget() == path)
                return true;
            QTest::qWait(25);
        }
        return false;
    }

    QProcess m_process;
    bool m_ready = false;
};

} // namespace GuardTest
