#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class VaultStore;

// The "On disk" text of every vault's bundle, measured on the worker pool (a walk of the bundle folder) and kept
// until the store's vault lists change (the vaults, the mount table or the busy set); then all are measured again.
// Changes that come while a measurement runs are served by one more run after it. GUI thread only.
class VaultDiskUsage : public QObject {
    Q_OBJECT
public:
    explicit VaultDiskUsage(VaultStore& store, QObject* parent = nullptr);

    // The last measured text for the bundle; nothing before its first measurement.
    std::optional<QString> text(const QString& bundlePath) const;
    bool isMeasuring() const { return m_watcher.isRunning(); }

Q_SIGNALS:
    // A measurement ended (texts may or may not differ).
    void measured();

private:
    void measure();

    VaultStore& m_store;
    QHash<QString, QString> m_texts;
    QFutureWatcher<QHash<QString, QString>> m_watcher;
    bool m_again = false;
};
