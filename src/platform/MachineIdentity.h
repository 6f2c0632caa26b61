#pragma once

#include <QString>

#include <optional>

// The identity of this computer that its secret store is bound to.
namespace MachineIdentity {

// The machine id (the text of /etc/machine-id, else /var/lib/dbus/machine-id, trimmed); nothing when neither file
// can be read or both are empty.
std::optional<QString> machineId();

// Tests pretend to be another computer (a given id) or one without an id (nothing); reset with resetForTesting().
void setMachineIdForTesting(std::optional<QString> id);
void resetForTesting();

} // namespace MachineIdentity
