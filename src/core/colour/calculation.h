#pragma once
// The calculation: every present target is tested against the six colour types of the current
// sort method, counted, and marked; targets no type takes are unclassified (type 7, index 6).
//
// The windows hand in what they own: the targets (positions and sampled colours), the reader
// colours, the check boxes of the types; the calculation hands back the counts and the marks, and
// the window shows them.
#include "core/colour/colour_types.h"
#include "core/program/app_state.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

namespace tintara {

inline constexpr int kUnclassifiedIndex = 6;

// Fill colours of the types 1..6 and of the unclassified targets.
inline constexpr std::array<ColorValue, 7> kTypeFillColours = {255, 16711680, 65280, 16711935, 16776960, 65535, 16777215};

struct CalcTarget {
    double left = 0; // top-left of the target's bounding square, picture pixels
    double top = 0;
    ColorValue colour = 0; // its sampled colour
};

// One mark: mark number n (1-based) of a type, on the target at (left, top) and on colour-map
// square `square` (1-based; 0 when the map holds no unmarked square of that colour).
struct CalcMark {
    int typeIndex = 0;
    int number = 0;
    double left = 0;
    double top = 0;
    double diameter = 0;
    ColorValue colour = 0;
    int square = 0;
    int target = -1; // index of the target in CalculationInput::targets
};

struct CalculationInput {
    int method = 0;
    std::vector<CalcTarget> targets; // the visible targets in slot order
    double diameter = 0;
    ReaderColours readers;
    std::array<bool, 7> visible{true, true, true, true, true, true, true}; // the types' check boxes
    int liveTargets = 0;
};

// What stopped a calculation: number 0 when nothing did.
struct CalculationFailure {
    long number = 0;
    std::string description;
};

struct CalculationResult {
    std::array<int, 7> counts{};    // types 1..6 and the unclassified (index 6)
    // The targets on the picture less those counted: negative when targets were counted for more
    // than one type, positive when targets were not counted at all.
    int difference = 0;
    int total = 0;                  // sum of the visible types 1..6
    std::vector<CalcMark> marks;
    bool started = false;   // passed its checks: the earlier results were cleared
    bool completed = false;
    // The type (0-based) the balance border falls after, the last of half 1: -1 when the halves
    // were not assigned (a method without halves, or a failure before they were).
    int balanceBorder = -1;
    CalculationFailure failure; // what stopped a calculation that did not complete
};

// The first square of the colour in the copy of MapColors not taken yet: it is taken (set to 0)
// and its number (index + 1) returned; 0 when there is none.
int TakeSquareOfColour(ColorValue colour, std::vector<ColorValue>& mapCopy);

// The count of unclassified targets; their marks are appended to marks.
int CountUnclassified(const CalculationInput& in, const std::array<TypeRange, 6>& ranges,
                      const std::vector<std::string>& records, const std::vector<ColorValue>& mapColors,
                      std::vector<CalcMark>& marks);

// Counts per type over the records and map colours of the last sort (steps after the map refresh).
// Throws ColourMathError where a type's test is undefined; result then holds the counts so far.
void CountTypes(const CalculationInput& in, const std::vector<std::string>& records,
                const std::vector<ColorValue>& mapColors, LeftReaders& min, RightReaders& max,
                CalculationResult& result);

// Sets the result's difference between the targets on the picture and those its counts took.
void ApplyUnclassifiedSuffix(CalculationResult& result, int liveTargets);

// The unclassified count as shown and written: the count, then " (d)" when the difference d
// is not 0.
std::string UnclassifiedCaption(long long count, long long difference);
// The seven counts as shown: types 1..6, then the unclassified caption.
std::array<std::string, 7> CountCaptions(const std::array<int, 7>& counts, int difference);

// Whether a calculation may run. The readers must be fit for it (ReadersNotFit: the user was
// told what is wrong with them) and a sort method chosen (NoMethod: the user was asked for one).
enum class CalculationCheck { Ready, ReadersNotFit, NoMethod };
CalculationCheck CheckCalculation(const CalculationInput& in, AppState& state);

// The counting, once the colour model was rebuilt for the targets: the type halves of a method
// that has them (result.balanceBorder), the counts, the marks and the difference; the state's
// counts follow the result. A failure stops it with the counts so far: completed stays false and
// the failure is held in result.failure, for the caller to report once it has ended its own steps
// (ReportCalculationFailure).
void CountCalculation(const CalculationInput& in, AppState& state, CalculationResult& result);

// A failure of a calculation's steps, as the result holds it.
CalculationFailure CalculationFailureOf(const std::exception& e);
// Tells the user of the result's failure, if any, as ("frmCalculate", "cmdOkRGB_Click").
void ReportCalculationFailure(NoticeService& notices, const CalculationResult& result);

} // namespace tintara
