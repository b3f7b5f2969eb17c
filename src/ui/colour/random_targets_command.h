#pragma once
// The main window's "Random" tool: all targets replaced by a regular grid over the picture.
namespace tintara {

class TargetEditor;

// Asks first; returns whether the targets were replaced. width and height: the picture's inner
// area in pixels.
bool RandomTargets(TargetEditor& editor, int width, int height);

} // namespace tintara
