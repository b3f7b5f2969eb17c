#pragma once
// What the Calculate and HTML view windows need from the other windows: the targets and picture
// of the main window, the readers, tab caption and score labels of the Sort methods window, the
// colour map's refresh and marks. Each member may stay empty; the windows then do without that
// part (no map marks, no score label) or take the plain path (the colour map's refresh becomes
// re-reading the target colours and sorting them again).
#include "core/colour/calculation.h"
#include "core/targets/target_editor.h"

#include <functional>
#include <string>
#include <vector>

namespace tintara {

struct CalculateLinks {
    // The Sort methods window: its readers of the current method, the caption of its current tab,
    // the score label of a method (nullptr when the window is closed), the border marker.
    std::function<ReaderColours()> readers;
    std::function<std::string()> methodCaption;
    std::function<std::string*(int method)> scoreLabel;
    // The main window: its "Find targets " button pressed, its insert-and-move mode after the HTML
    // view closes, the saving of the result picture, the redrawing of the picture.
    std::function<void()> findTargetsMode;
    std::function<void()> insertAndMoveMode;
    std::function<void(int kind)> saveWorkFile;
    std::function<void()> pictureChanged;
    // MainSelectMethod for the current method with the label colour flag, repainting the map.
    std::function<void(int flag)> rebuildReport;
};

CalculateLinks& calculateLinks();

// The targets of the program's analysis.
TargetEditor& calculationTargets();

// Without the colour map: the picture's marks go, the target colours are read again from the picture and
// sorted for the current method.
void RereadAndSortTargets();

// "cdCheckSetting": 1 light labels, otherwise 0.
int LabelColourFlag();

// The report of the current method rebuilt (through the link when set).
void RebuildReport(int flag);

} // namespace tintara
