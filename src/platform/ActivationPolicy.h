#pragma once

// Whether the program shows in the taskbar: as an accessory its windows skip the taskbar and the pager; as a
// regular application they are ordinary windows. Applies to the windows open now and to every window shown later.
namespace ActivationPolicy {

void setAccessory(bool accessory);
bool isAccessory();

} // namespace ActivationPolicy
