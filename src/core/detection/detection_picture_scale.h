#pragma once
// The working picture handed to a new auto-detect window: a wide picture is made smaller and a
// narrow one larger, so detection works on roughly 600 to 700 pixels across.
#include <vector>

namespace tintara {

// The scale factors tried in turn for a picture of this width; empty when it stays as it is. The
// last one tried is used when none reaches the range.
std::vector<double> AutoDetectScaleTries(int width);
// The factor used: the first try that lands inside, else the last try, else 1.
double AutoDetectScale(int width);
// A side of the working picture at a factor, rounded.
int ScaledSide(int side, double factor);

inline constexpr int kAutoDetectPlaces = 5;
inline constexpr const char* kNoMoreAutoDetect = "Sorry, I Am Don't Open Next Window!";

} // namespace tintara
