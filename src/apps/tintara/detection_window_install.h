#pragma once
// Puts the detection window into the program: the main window's detection button makes it, and
// the setup-file dialog reads and writes its section through the settings store.
namespace tintara {

class MainWindow;

void InstallAutoDetectWindow(MainWindow& main);

} // namespace tintara
