#pragma once
// A picture drawn from one stain alone: each pixel's amount of that stain put back through
// Beer-Lambert against the white, I_c = I0_c 10^(-C v_c), as if the slide held nothing else. It
// shows where a stain lies, for the eye; measurements never read it.
#include "core/stain/stain_measurement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tintara {

// Draws row `stain` of the setup's stain matrix (0-based; the residual is row 2 of a set of two)
// into argb: width x height pixels, rows top-down, each 0xFFRRGGBB. Amounts below zero (noise on
// glass) are drawn as none. False with the reason when the setup or the stain cannot be used.
bool DrawStainOnly(const PictureView& picture, const StainSetup& setup, int stain, std::vector<uint32_t>& argb,
                   std::string& error);

} // namespace tintara
