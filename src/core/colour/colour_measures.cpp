/*
 * Computes channel shares, blue ratios, a brown measure and lightness from channel values,
 * throwing ColourMathError instead of dividing by zero.
 */
#include "core/colour/colour_measures.h"

#include <cmath>

namespace tintara {

ColourMathError::ColourMathError() : std::runtime_error("Division by zero") {}

namespace {

double share(int part, int R, int G, int B, double scale)
{
    const int sum = R + G + B;
    if (sum == 0)
        throw ColourMathError();
    // Example: (50, 100, 50) gives a red share of 25 and a BN of 50 / 200 * 255 = 63.75.
    return static_cast<double>(part) / sum * scale;
}

} // namespace

double RedShare(int R, int G, int B) { return share(R, R, G, B, 100); }
double GreenShare(int R, int G, int B) { return share(G, R, G, B, 100); }
double BlueShare(int R, int G, int B) { return share(B, R, G, B, 100); }
double BN(int R, int G, int B) { return share(B, R, G, B, 255); }

double Brown(int R, int G, int B) { return B - 0.3 * (R + G); }

double GB(int, int G, int B)
{
    if (B == 0)
        throw ColourMathError();
    return static_cast<double>(G) / B;
}

double AbsH(double startValue, double H) { return std::fabs(startValue - H); }

double SPlusL(double S, double L) { return S + L; }

int Illumination(int R, int G, int B) { return roundToInt((R + G + B) / 3.0); }

} // namespace tintara
