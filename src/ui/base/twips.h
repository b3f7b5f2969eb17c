#pragma once
// Window sizes and places given in twips (1440 per inch), converted with the screen's logical
// resolution: 15 twips per pixel at 96 dpi.

namespace tintara {

// Twips per pixel of the primary screen, horizontally and vertically.
int TwipsPerPixelX();
int TwipsPerPixelY();

inline int TwipsToPixelsX(double twips) { return static_cast<int>(twips / TwipsPerPixelX() + (twips >= 0 ? 0.5 : -0.5)); }
inline int TwipsToPixelsY(double twips) { return static_cast<int>(twips / TwipsPerPixelY() + (twips >= 0 ? 0.5 : -0.5)); }

} // namespace tintara
