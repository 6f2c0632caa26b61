#pragma once

#include <QString>

// Starting the program at login: the XDG autostart entry "com.ombrelian.quietkeep.desktop" in the user's
// autostart folder ("$XDG_CONFIG_HOME/autostart").
namespace Autostart {

QString entryPath();

// Present and not Hidden=true.
bool isEnabled();

// Writes the entry (starting this executable) or removes it. Throws Failure.
void setEnabled(bool enabled);

} // namespace Autostart
