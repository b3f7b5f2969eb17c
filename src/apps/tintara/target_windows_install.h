#pragma once
// Puts the target tool windows into the program: the windows the main window loads by key
// (Sort methods, Targets colour, Diameter, Random, Zoom) and the places where the main window and
// these windows reach each other.
namespace tintara {

class MainWindow;

void InstallTargetWindows(MainWindow& main);

} // namespace tintara
