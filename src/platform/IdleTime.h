#pragma once

#include <optional>

// Seconds since the last input event of any kind in the X11 session; nothing where there is no X11 display or it
// does not report idle time.
namespace IdleTime {

std::optional<double> secondsSinceLastInput();

} // namespace IdleTime
