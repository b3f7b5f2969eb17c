#pragma once
// Joins stain measurement to the main window: the Stains window under its key and the Picture
// menu's "Stains..." item, the rectangles its picks are dragged on the picture with, "Show stain",
// and the picture the stain session measures.
namespace tintara {

class MainWindow;
class StainView;

void InstallStainsWindow(MainWindow& main);

// The main window's stain view (nullptr before InstallStainsWindow).
StainView* stainViewOf(MainWindow& main);

} // namespace tintara
