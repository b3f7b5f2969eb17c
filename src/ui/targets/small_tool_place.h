#pragma once
// Where the diameter, random and zoom windows open: at the main window's left plus an offset, at
// the top of the screen, or 1000 twips down while the main window is maximised.
class QWidget;

namespace tintara {

void PlaceBesideMainWindow(QWidget* window, int leftOffsetTwips);

} // namespace tintara
