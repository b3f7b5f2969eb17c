#pragma once
// Lets Pause wait on Qt's event loop, so windows stay responsive while a long operation pauses.
namespace tintara {

void installQtPauseHooks();

} // namespace tintara
