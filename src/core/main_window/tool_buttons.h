#pragma once
// The sixteen tool buttons of the main window: their place on the strip, their tool tips, their
// check states and enabling, and what each one does when it is clicked.
#include <array>
#include <string>
#include <vector>

namespace tintara {

inline constexpr int kToolButtons = 16;

struct ToolButtonInfo {
    int index;
    int leftTwips;   // inside the tool strip; -1 for the hidden button
    const char* tip;
};

// Left to right on the strip; button 7 (hidden) last.
extern const std::array<ToolButtonInfo, kToolButtons> kToolButtonTable;
const ToolButtonInfo& ToolButton(int index);

// What RunToolCommand does for a button, beyond the mode change.
enum class ToolCommandKind {
    ModeOnly,        // 1, 2, 3
    FindMode,        // 0: check button 0
    LoadWindows,     // load the windows of the keys, then check button 2
    WhiteBalance,    // 6: ask to clear targets, reload the picture at its size, load the window
    OpenPicture,     // 7
    RandomTargets,   // 11
    ClearAllTargets, // 12
    AutoDetect,      // 14
    SelectArea,      // 15
};

struct ToolCommand {
    ToolCommandKind kind = ToolCommandKind::ModeOnly;
    std::vector<std::string> windowKeys; // OpenToolWindow in this order
    bool removePointer = false;          // drop the custom pointer picture first
};

ToolCommand ToolCommandFor(int index);

inline constexpr const char* kClearAllQuestion = "Do you want clear all targets on picture?";
// Asked before another picture takes the place of one with targets or results.
inline constexpr const char* kReplaceWithWorkQuestion =
    "Loading new image will erase current data results. Do you wish to proceed?";
// Asked before the program closes, whichever way, while targets or results are on the picture.
inline constexpr const char* kCloseWithWorkQuestion =
    "Targets and results on the picture will be lost. Close the program?";

// Check states (0 unchecked, 1 checked, 2 grey) and enabling of the buttons, and the mode they
// choose. The window shows what this holds.
class ToolStrip {
public:
    ToolStrip();

    int value(int i) const { return value_[static_cast<size_t>(i)]; }
    bool enabled(int i) const { return enabled_[static_cast<size_t>(i)]; }
    void setEnabled(int i, bool on) { enabled_[static_cast<size_t>(i)] = on; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    // The click steps: returns false when busy (nothing happens); otherwise button i becomes the
    // only checked one and the mode, and the caller runs RunToolCommand(i).
    bool click(int i);
    // Sets a check state without the click steps.
    void setQuietly(int i, int value) { value_[static_cast<size_t>(i)] = value; }

    // A picture was loaded: all buttons on, then "Move targets" and "Clear one target" off.
    void pictureLoaded();
    // Targets were inserted or placed: 1, 3 and 10 on; placing them turns Zoom (13) off.
    void targetsInserted();
    void targetsPlaced();
    // All targets were cleared: Zoom (13) on again.
    void allTargetsCleared();

private:
    std::array<int, kToolButtons> value_{};
    std::array<bool, kToolButtons> enabled_{};
    int mode_ = 2;
    bool busy_ = false;
};

} // namespace tintara
