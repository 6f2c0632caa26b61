#include "SampleState.h"

#include "store/VaultStore.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace SampleState {

namespace {

struct SampleApp {
    const char* id;
    const char* name;
};

// Installed applications; the first four are locked.
const SampleApp apps[] = {
    {"org.gnome.Evolution", "Evolution"},   {"org.mozilla.firefox", "Firefox"},
    {"org.gnome.Photos", "Photos"},         {"org.telegram.desktop", "Telegram"},
    {"org.gnome.Calculator", "Calculator"}, {"org.gnome.TextEditor", "Text Editor"},
    {"org.libreoffice.Writer", "Writer"},
};

QString entryPath(const QString& root, const char* id) {
    return root + QStringLiteral("/apps/applications/") + QString::fromLatin1(id) + QStringLiteral(".desktop");
}

QString samplePath(const QString& relative) {
    return QStringLiteral("/home/sam/") + relative;
}

QString& rootFolder() {
    static QString root;
    return root;
}

} // namespace

Timestamp now() {
    return Timestamp::fromDateTime(QDateTime(QDate(2024, 1, 15), QTime(10, 0), QTimeZone::utc()));
}

void prepareFolders(const QString& root) {
    rootFolder() = root;
    QDir().mkpath(root + QStringLiteral("/apps/applications"));
    for (const SampleApp& app : apps) {
        QFile entry(entryPath(root, app.id));
        if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
            entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + app.name + "\nExec=/bin/true\n");
    }
    // Only the sample applications, but the system's icon themes.
    QFile::link(QStringLiteral("/usr/share/icons"), root + QStringLiteral("/apps/icons"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/apps")));
}

void fill(VaultStore& store) {
    const Timestamp at = now();
    QList<LockedApp> locked;
    for (int i = 0; i < 4; ++i)
        locked.append({QString::fromLatin1(apps[i].id), QString::fromLatin1(apps[i].name),
                       entryPath(rootFolder(), apps[i].id), i != 2, i == 3});
    store.setLockedApps(locked);

    auto file = [&](const char* name, const char* folder, bool isDirectory, bool isLocked, double age) {
        const QString original = samplePath(QString::fromLatin1(folder) + QLatin1Char('/') + QString::fromLatin1(name));
        return ProtectedFileItem{QUuid::createUuid(),
                                 QString::fromLatin1(name),
                                 original,
                                 original + QStringLiteral(".qkeep"),
                                 isDirectory,
                                 isLocked,
                                 at.addingSeconds(-age)};
    };
    store.setProtectedFiles({file("Tax Return 2023.pdf", "Documents", false, true, 600),
                             file("Contracts", "Documents/Work", true, true, 86400),
                             file("passport-scan.png", "Pictures", false, false, 3 * 86400),
                             file("Journal", "Documents", true, false, 9 * 86400)});

    auto vault = [&](const char* name, qint64 size, double age) {
        const QString vaultName = QString::fromLatin1(name);
        return EncryptedVault{QUuid::createUuid(), vaultName,
                              samplePath(QStringLiteral(".local/share/Ombrelian/Quietkeep/Vaults/") + vaultName +
                                         QStringLiteral(".sparsebundle")),
                              size, at.addingSeconds(-age)};
    };
    const QList<EncryptedVault> vaults{vault("Private Docs", 10, 3600), vault("Tax Files", 25, 2 * 86400),
                                       vault("Photos Archive", 100, 20 * 86400)};
    store.setVaults(vaults);
    store.setMountedVaults({{vaults.at(0).id, QStringLiteral("/run/user/1000/Quietkeep/Volumes/Private Docs")}});
    store.setBusyVaultIDs({vaults.at(2).id});

    // An unlocked app, and one sealed item being restored.
    store.setUnlockedApps({locked.at(1).id});
    store.setBusyFileIDs({store.protectedFiles().at(1).id});

    auto event = [&](AuditEvent::Kind kind, const char* target, const char* detail, double age) {
        return AuditEvent{QUuid::createUuid(),         at.addingSeconds(-age),      kind,
                          QString::fromLatin1(target), QString::fromLatin1(detail), std::nullopt};
    };
    store.setEvents({
        event(AuditEvent::Kind::appUnlocked, "Firefox", "Unlocked with Fingerprint", 125),
        event(AuditEvent::Kind::appDenied, "Telegram", "Wrong PIN", 540),
        event(AuditEvent::Kind::fileLocked, "Tax Return 2023.pdf", "Sealed in-place (AES-256-GCM)", 600),
        event(AuditEvent::Kind::vaultMounted, "Private Docs", "Unlocked at /run/user/1000/Quietkeep/Volumes", 3600),
        event(AuditEvent::Kind::fileUnlocked, "passport-scan.png", "Unlocked in file manager", 3 * 86400),
        event(AuditEvent::Kind::vaultLocked, "Tax Files", "Encrypted & unmounted", 4 * 86400),
        event(AuditEvent::Kind::systemAutoLock, "All Protected Items", "Computer went to sleep", 6 * 86400),
    });
    store.setNowTick(at);
}

} // namespace SampleState
