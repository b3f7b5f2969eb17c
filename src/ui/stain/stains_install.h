#pragma once
// Joins stain measurement to the main window: the Stains window under its key and the Picture
// menu's "Stains..." item, the rectangles its picks are dragged on the picture with, "Show stain",
// and the picture the stain session measures.
namespace tintara {

class frmLumiview;
class StainView;

void InstallStainsWindow(frmLumiview& main);

// The main window's stain view (nullptr before InstallStainsWindow).
StainView* stainViewOf(frmLumiview& main);

} // namespace tintara
