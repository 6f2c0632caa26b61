#pragma once

// Whether a compositing manager runs on the display, so that translucent windows blend with what lies below them.
namespace Compositor {

bool isActive();

} // namespace Compositor
