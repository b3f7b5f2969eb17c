#pragma once
// How a window is loaded by its key. Each window registers a maker for its key; loading a key
// without a maker does nothing, so a tool whose window is not part of the program yet stays quiet.
#include <QWidget>
#include <functional>
#include <string>

namespace tintara {

using WindowMaker = std::function<QWidget*()>;

void RegisterWindowMaker(const std::string& key, WindowMaker maker);
bool HasWindowMaker(const std::string& key);
// Makes the window of the key (not shown), or nullptr when no maker is registered.
QWidget* MakeWindow(const std::string& key);

} // namespace tintara
