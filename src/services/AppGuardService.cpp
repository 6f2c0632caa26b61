#include "services/AppGuardService.h"

#include "services/VaultStore.h"

#include "platform/GlobalHotKey.h"
#include "services/LockOverlayController.h"

#include <csignal>

AppGuardService::AppGuardService(VaultStore* store) : QObject(store), m_store(store) {
    connect(&Workspace::shared(), &Workspace::deactivated, this,
            [this](const RunningApplication& app) { handleAppDeactivated(app); });
    observeSessionSignals();
    startTimers();
}

AppGuardService::~AppGuardService() = default;

void AppGuardService::resumeAllSuspendedProcesses() {
    for (const pid_t pid : std::as_const(m_suspendedPIDs))
        ::kill(pid, SIGCONT);
    m_suspendedPIDs.clear();
}
