#pragma once
// Puts the Calculate and HTML view windows into the program: their makers under the window keys,
// and the places where the main window and these windows reach each other.
namespace tintara {

class MainWindow;

void InstallCalculateWindows(MainWindow& main);

} // namespace tintara
