/*
 * Holds a table of method numbers 0..13, each with its tag, tab caption, record sort field and
 * whether it splits at a balance border. From a colour it derives the numbers each method uses.
 * SplitMeasure and HalfOf place a colour in a half, ReaderValue gives the value readers hold, and
 * RecordValue gives what a target record carries. Each of these results passes through normalised,
 * so values compare the way they are stored. A method's balance border is read from the settings
 * store under a key built from its tag.
 */
#include "core/colour/sort_methods.h"

#include "core/colour/colour_measures.h"
#include "core/program/app_state.h"

#include <array>

namespace tintara {

namespace {

// Rows are indexed by method number. Rows 6, 7 and 10 have empty captions, sort field 0 and no
// halves.
constexpr std::array<SortMethodInfo, 14> kMethods = {{
    {0, "ind0", "u n s o r t", 0, false},
    {1, "ind1", " Abs(H) ", 0, false},
    {2, "ind2", "H+RGB", 1, true},
    {3, "ind3", " Red ", 5, false},
    {4, "ind4", " Green ", 5, false},
    {5, "ind5", " Blue ", 5, false},
    {6, "ind6", "", 0, false},
    {7, "ind7", "", 0, false},
    {8, "ind8", "  H+S ", 2, true},
    {9, "ind9", "  H+L ", 3, true},
    {10, "ind10", "", 0, false},
    {11, "ind11", " BN+L ", 3, true},
    {12, "ind12", " Brown+L ", 3, true},
    {13, "ind13", " GB+L ", 3, true},
}};

} // namespace

const SortMethodInfo& sortMethodInfo(int method)
{
    // Any out-of-range number gets row 0, so it has no halves and sorts on field 0.
    if (method < 0 || method >= static_cast<int>(kMethods.size()))
        return kMethods[0];
    return kMethods[static_cast<size_t>(method)];
}

bool isSortMethod(int method)
{
    // This test is kept apart from the table, so it must change together with rows 6, 7 and 10.
    return method >= 0 && method <= 13 && method != 6 && method != 7 && method != 10;
}

std::string methodTag(int method) { return "ind" + std::to_string(method); }

bool methodHasHalves(int method) { return sortMethodInfo(method).hasHalves; }

int methodSortField(int method) { return sortMethodInfo(method).sortField; }

int methodOfTag(const std::string& tag)
{
    // A tag is "ind" plus one or two digits. The range is not checked, so "ind99" gives 99 and
    // "ind07" gives 7, while "ind" and "ind1x" give -1.
    if (tag.size() < 4 || tag.size() > 5 || tag.compare(0, 3, "ind") != 0)
        return -1;
    int n = 0;
    for (size_t i = 3; i < tag.size(); ++i) {
        if (tag[i] < '0' || tag[i] > '9')
            return -1;
        n = n * 10 + (tag[i] - '0');
    }
    return n;
}

std::string balanceBorderKey(int method) { return "cdTextBordSetting_" + methodTag(method); }

std::string BalanceBorderText(int method, const SettingsStore& store) { return store.dia(balanceBorderKey(method)); }

double BalanceBorder(int method, const SettingsStore& store)
{
    return normalised(parseReal(BalanceBorderText(method, store)));
}

std::string BorderCaption(int method)
{
    switch (method) {
    case 1: return "Start value=";
    case 2:
    case 8:
    case 9: return "H(border)  =";
    case 11: return "BN(border) =";
    case 12: return "Br(border) =";
    case 13: return "GB(border) =";
    default: return "";
    }
}

double SplitMeasure(int method, const ResolvedColor& rgb, const HSL& hsl)
{
    switch (method) {
    case 2:
    case 8:
    case 9: return normalised(hsl.H);
    case 11: return normalised(BN(rgb.R, rgb.G, rgb.B));
    case 12: return normalised(Brown(rgb.R, rgb.G, rgb.B));
    case 13: return normalised(GB(rgb.R, rgb.G, rgb.B));
    default: return 0;
    }
}

// The equality test is on normalised values. A border of 0.3 against a split measure of 0.3 gives
// half 2, and a border of 0.5 against 0.3 gives half 1.
int HalfOf(double border, double splitMeasure) { return normalisedLessEqual(border, splitMeasure) ? 2 : 1; }

double ReaderValue(ColorValue colour, int method, double border)
{
    // The unset colour returns before any colour conversion.
    if (colour == kUnsetColor)
        return 0;
    const ResolvedColor rgb = ColorToRGB(colour);
    const HSL hsl = RGBToHSL(rgb);
    double v = 0;
    // Unlike RecordValue, method 8 uses S here, and methods 9 and 11..13 use L rather than their
    // split measure.
    switch (method) {
    case 1: v = AbsH(border, hsl.H); break;
    case 2: v = hsl.H; break;
    case 3: v = RedShare(rgb.R, rgb.G, rgb.B); break;
    case 4: v = GreenShare(rgb.R, rgb.G, rgb.B); break;
    case 5: v = BlueShare(rgb.R, rgb.G, rgb.B); break;
    case 8: v = hsl.S; break;
    case 9:
    case 11:
    case 12:
    case 13: v = hsl.L; break;
    default: v = 0; break;
    }
    return normalised(v);
}

double RecordValue(int method, ColorValue colour, const ResolvedColor& rgb, const HSL& hsl, double border)
{
    double v = 0;
    switch (method) {
    // Method 0 carries the raw colour value itself as its record value.
    case 0: v = colour; break;
    case 1: v = AbsH(border, hsl.H); break;
    case 2:
    case 8:
    case 9: v = hsl.H; break;
    case 3: v = RedShare(rgb.R, rgb.G, rgb.B); break;
    case 4: v = GreenShare(rgb.R, rgb.G, rgb.B); break;
    case 5: v = BlueShare(rgb.R, rgb.G, rgb.B); break;
    case 11: v = BN(rgb.R, rgb.G, rgb.B); break;
    case 12: v = Brown(rgb.R, rgb.G, rgb.B); break;
    case 13: v = GB(rgb.R, rgb.G, rgb.B); break;
    default: v = 0; break;
    }
    return normalised(v);
}

// Both sides are normalised first, so values that differ only beyond the stored precision compare
// equal.
bool normalisedLessEqual(double a, double b) { return normalised(a) <= normalised(b); }

bool normalisedLess(double a, double b) { return normalised(a) < normalised(b); }

} // namespace tintara
