#pragma once
// Puts the targets list into the program: its window key, and what it reads and selects on the
// main window's picture.
namespace tintara {

class MainWindow;

void InstallTargetsList(MainWindow& main);

} // namespace tintara
