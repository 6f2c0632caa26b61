#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <sys/types.h>

class VaultStore;

// Keeps locked applications locked. Owned by the store; refers back to it weakly. GUI thread only.
class AppGuardService : public QObject {
    Q_OBJECT
public:
    explicit AppGuardService(VaultStore* store);

    // Continues every process this guard stopped, then forgets them all.
    void resumeAllSuspendedProcesses();

private:
    friend struct AppGuardServiceTestAccess;

    QPointer<VaultStore> m_store;
    QSet<pid_t> m_suspendedPIDs; // stopped by this guard and not continued yet
};
