#pragma once
// What the white-balance window remembers between events, without the window: the chosen white
// and the sliders that follow it, the delayed refresh after slider moves, the stop request and
// the check before the correction is applied to the main picture.
#include "core/whitebalance/white_balance.h"

#include <array>
#include <string>

namespace tintara {

struct AppState;

class WhiteBalancePanel {
public:
    explicit WhiteBalancePanel(AppState& state);

    // The shifts for a chosen white. A white without a zero channel also moves the sliders to it:
    // sliderValues() and WhiteBalanceValues then hold it, and the window shows it on the sliders
    // and calls slidersShown().
    const WhiteShifts& chooseWhite(ColorValue white);
    const WhiteShifts& shifts() const { return shifts_; }
    // The program has set the sliders: those moves are no user change, and the user's next ones are.
    void slidersShown();

    // Slider moves made by the program are not the user's: while this is false a move is only
    // noted for the delayed refresh.
    bool userMovesSliders = false;

    // A slider moved to value. Returns true when the move is the user's: its value label, the
    // remembered value and the setting then take the value.
    bool sliderMoved(int index, int value);
    const std::array<int, 3>& sliderValues() const { return sliders_; }
    ColorValue sliderColour() const;

    // One tick of the refresh timer: true when the preview is to be recomputed from the sliders.
    // Nothing happens while the correction is being applied to the main picture; a move made
    // before it waits for the next tick.
    bool timerTick();
    bool sliderChanged() const { return sliderChanged_; }

    // The colour-set flag: the user set a colour with the sliders, or undid the preview.
    bool colourSet() const { return colourSet_; }
    void setColourSet(bool on) { colourSet_ = on; }

    // The stop button was clicked: every later correction of this window stops before it starts.
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

    // The correction of the main picture is running: slider moves and the refresh wait.
    void setApplying(bool on) { applying_ = on; }
    bool applying() const { return applying_; }

    // "Select WB" may go on: a colour other than plain white, or one the user set.
    bool canApply() const;

private:
    AppState& state_;
    WhiteShifts shifts_;
    std::array<int, 3> sliders_{255, 255, 255};
    bool sliderChanged_ = false;
    bool colourSet_ = false;
    bool stop_ = false;
    bool applying_ = false;
};

// The settings key of a slider: "cdWhiteBalansSetting0" .. 2.
std::string WhiteBalanceSettingKey(int index);

// The caption of the frame around the reduced picture, naming the main window's zoom.
std::string PreviewFrameCaption(int zoomLevel);

// The size of the reduced picture and its preview, twips: wide for a landscape picture, tall
// otherwise.
struct TwipsSize {
    int width = 0;
    int height = 0;
};
TwipsSize PreviewSizeTwips(int pictureWidth, int pictureHeight);

// "37%": the progress label.
std::string ProgressLabel(int percent);

// "Please select colour and repeat action." and where it is shown: the standard notice moved
// further left.
inline constexpr const char* kSelectColourNotice = "Please select colour and repeat action.";
inline constexpr int kSelectColourNoticeOffset = 300;

} // namespace tintara
