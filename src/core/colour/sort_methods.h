#pragma once
// The sort methods: which number each method takes from a colour, which of them split the
// targets at a balance border into two halves, and by which record field the map is ordered.
//
// Every value here is a normalised value (15 significant digits, read back), because that is how
// the values are stored in records, settings and setup files and how they are compared.
#include "core/colour/colour_math.h"
#include "core/base/settings_store.h"

#include <string>

namespace tintara {

struct SortMethodInfo {
    int number;
    const char* tag;     // "ind" followed by the number
    const char* caption; // caption of the method's tab
    int sortField;       // record field the map order and the report key on
    bool hasHalves;      // split at the balance border
};

// Methods 0..13; 6, 7 and 10 exist only as numbers and behave like no method at all.
const SortMethodInfo& sortMethodInfo(int method);
bool isSortMethod(int method); // one of the eleven that have a tab
std::string methodTag(int method);
bool methodHasHalves(int method);
int methodSortField(int method);
// The method number in a tag ("ind12" -> 12); -1 when the text is not a tag.
int methodOfTag(const std::string& tag);

// The separator between the two halves in the sorted values.
inline constexpr double kHalfSeparator = 9999999999.0;

// The balance border of a method as stored ("cdTextBordSetting_" + tag), and as a number: empty
// counts as 0, a decimal comma as a point. For method 1 it is the start value of the hue distance.
std::string balanceBorderKey(int method);
std::string BalanceBorderText(int method, const SettingsStore& store);
double BalanceBorder(int method, const SettingsStore& store);

// Caption of the border on the colour map: "Start value=", "H(border)  =", "BN(border) =", ...;
// empty for methods without a border.
std::string BorderCaption(int method);

// The number that decides a colour's half: H (2, 8, 9), BN (11), Brown (12), GB (13); 0 for the
// methods without halves. Throws ColourMathError where the measure is undefined.
double SplitMeasure(int method, const ResolvedColor& rgb, const HSL& hsl);

// A colour is in half 2 when the border is at or below its split measure, else in half 1.
int HalfOf(double border, double splitMeasure);

// The reader value of a colour under a method: what a reader stores and the type test compares.
// 0 for the unset colour and for method 0. Throws ColourMathError (black under a share method).
double ReaderValue(ColorValue colour, int method, double border);

// The value a target record carries in field 0 under a method: the colour value (0), the hue
// distance (1), H (2, 8, 9), the share (3, 4, 5), BN (11), Brown (12), GB (13).
double RecordValue(int method, ColorValue colour, const ResolvedColor& rgb, const HSL& hsl, double border);

// a <= b and a == b as normalised values.
bool normalisedLessEqual(double a, double b);
bool normalisedLess(double a, double b);

} // namespace tintara
