#pragma once
// The derived colour measures the sort methods compare, in one place so that sorting, the
// classification, the report and the colour map can never disagree about a formula.
//
// The shares and BN are undefined for black (R + G + B = 0) and GB for B = 0. They throw
// ColourMathError (error number 11, "Division by zero") instead of returning a made-up value:
// the calling procedure's handler reports it with its own module and procedure names and
// abandons that procedure. Callers that build target lists skip black targets beforehand.
#include "core/base/numbers.h"

#include <stdexcept>

namespace tintara {

class ColourMathError : public std::runtime_error {
public:
    ColourMathError();
    long number() const { return 11; }
};

double RedShare(int R, int G, int B);   // R / (R + G + B) * 100
double GreenShare(int R, int G, int B); // G / (R + G + B) * 100
double BlueShare(int R, int G, int B);  // B / (R + G + B) * 100
double BN(int R, int G, int B);         // B / (R + G + B) * 255
double Brown(int R, int G, int B);      // B - 0.3 * (R + G); negative for yellows
double GB(int R, int G, int B);         // G / B; unbounded above
double AbsH(double startValue, double H);
double SPlusL(double S, double L);
int Illumination(int R, int G, int B);  // mean of the channels, rounded half to even

} // namespace tintara
