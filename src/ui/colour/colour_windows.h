#pragma once
// The shared instances of the Sort methods window (sortMethodsWindow) and the Targets colour window
// (colourMapWindow) as the other windows reach them, the places where windows of other parts join in,
// and the targets' links to these two windows.
#include "core/targets/target_editor.h"

#include <functional>
#include <string>

namespace tintara {

class SortMethodsWindow;
class ColourMapWindow;

// The open windows, nullptr when not open.
SortMethodsWindow* sortMethodsWindow();
ColourMapWindow* colourMapWindow();

// Leaving either window puts the main window back into insert-and-move mode.
void ReturnToInsertAndMove();

// "cdCheckSetting": 1 draws light yellow targets, anything else black.
int MarkingOption();

// The session's colour model rebuilt for the current method: the colour map repaints itself in
// its order and its cursor shows the first square.
bool RebuildColourMap();

// SortMethod = 0 and the captions of both windows read "Unsort".
void ShowUnsortedCaptions();

// The targets' links to the Sort methods window and the colour map. The main window derives its
// own links from this and adds the picture and its buttons.
class SortWindowLinks : public TargetEditorLinks {
public:
    PaintSurface* colourMap() override;
    MapSquareColours mapColours() override;
    int methodDiameter() override;
    int markingOption() override { return MarkingOption(); }
    void rebuildMap() override { RebuildColourMap(); }
    void refreshSquare() override;
    void reselectSortTab() override;
    void showUnsortedCaptions() override { ShowUnsortedCaptions(); }
    bool sortWindowsOpen() override;
    void resetAfterClearAll() override;
    void showMapNumber(int label, ColorValue colour) override;
    void showFirstTarget(ColorValue colour, bool onlySlot) override;
    void showMethodDiameter(int diameter) override;
    void showMapSquare(int square) override;
    void showTargetsOnMap(ColorValue numberColour) override;
};

} // namespace tintara
