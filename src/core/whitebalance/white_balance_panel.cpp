#include "core/whitebalance/white_balance_panel.h"

#include "core/program/app_state.h"

namespace tintara {

WhiteBalancePanel::WhiteBalancePanel(AppState& state) : state_(state) {}

const WhiteShifts& WhiteBalancePanel::chooseWhite(ColorValue white)
{
    shifts_ = ComputeShifts(white);
    if (shifts_.setsSliders) {
        sliders_ = {shifts_.R, shifts_.G, shifts_.B};
        for (size_t i = 0; i < 3; ++i)
            state_.WhiteBalanceValues[i] = sliders_[i];
        userMovesSliders = false;
    }
    return shifts_;
}

void WhiteBalancePanel::slidersShown()
{
    sliderChanged_ = false;
    userMovesSliders = true;
}

bool WhiteBalancePanel::sliderMoved(int index, int value)
{
    if (applying_ || index < 0 || index > 2)
        return false;
    sliders_[static_cast<size_t>(index)] = value;
    sliderChanged_ = true;
    if (!userMovesSliders)
        return false;
    state_.WhiteBalanceValues[static_cast<size_t>(index)] = value;
    return true;
}

ColorValue WhiteBalancePanel::sliderColour() const { return rgbColor(sliders_[0], sliders_[1], sliders_[2]); }

bool WhiteBalancePanel::timerTick()
{
    if (applying_ || !sliderChanged_)
        return false;
    sliderChanged_ = false;
    colourSet_ = true;
    return true;
}

bool WhiteBalancePanel::canApply() const { return shifts_.correctedWhite() != kUnsetColor || colourSet_; }

std::string WhiteBalanceSettingKey(int index) { return "cdWhiteBalansSetting" + std::to_string(index); }

std::string PreviewFrameCaption(int zoomLevel)
{
    const char* size = "100";
    if (zoomLevel == 5)
        size = "75";
    else if (zoomLevel == 6)
        size = "50";
    else if (zoomLevel == 7)
        size = "25";
    return std::string("Original picture, size: ") + size + "%";
}

TwipsSize PreviewSizeTwips(int pictureWidth, int pictureHeight)
{
    if (pictureHeight < pictureWidth)
        return {2500, 1800};
    return {1800, 2500};
}

std::string ProgressLabel(int percent) { return std::to_string(percent) + "%"; }

} // namespace tintara
