#pragma once

#include <QStringList>

// The desktop's own applications, by desktop-entry id: the one list of what may never be locked.
namespace SystemApps {

// File managers, the first first: what comes to the front when a locked application is sent away.
const QStringList& fileManagers();

// Every application that can never be locked, in this order: file managers, settings, terminals, system monitors,
// the display manager's greeters and screen lockers, polkit agents and password prompters, keyring managers,
// and Quietkeep itself.
const QStringList& protectedApps();

} // namespace SystemApps
