#pragma once

// Installs the user interface's side of the engine's ports: the authentication windows, the lock overlay and the
// appearance. Called once, before the store exists, by the application (and by tests that drive the real windows).
namespace UserInterface {

void install();

} // namespace UserInterface
