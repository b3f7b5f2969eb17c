#pragma once
// The program's start: one copy only, the paths, the readers, the splash, then the main window.
#include "ui/main_window/main_window.h"
#include "io/desktop/single_instance.h"

#include <functional>
#include <memory>

namespace tintara {

class AboutWindow;

struct StartupOptions {
    QString lockPath; // empty: the per-user default
    // Shows the splash modally; the default runs it until it closes itself.
    std::function<void(AboutWindow&)> showSplash;
};

struct Program {
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<MainWindow> mainWindow;
};

// Runs the start-up. False when another copy is running: the notice was shown and this copy ends.
bool Main(Program& program, const StartupOptions& options = {});

inline constexpr const char* kAlreadyRunning = "Sorry, this program is already running!";

} // namespace tintara
