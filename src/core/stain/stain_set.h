#pragma once
// Stain sets: two or three named stains, each a unit vector of optical densities over red, green
// and blue (how much one unit of the stain dims each channel). The optical densities of a pixel
// are the sum of the stains' vectors weighted by their amounts, OD = C M, with the stains' vectors
// as the rows of M; colour deconvolution gives the amounts back, C = OD M^-1. A set of two stains
// takes as its third row the residual, the unit vector at right angles to both, so that M can be
// inverted and whatever neither stain explains shows up there.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

using StainVector = std::array<double, 3>; // red, green, blue

struct Stain {
    std::string name;
    StainVector vector{};
    bool operator==(const Stain&) const = default;
};

struct StainSet {
    std::string name;          // a preset's name, or what the user calls the set
    std::vector<Stain> stains; // two or three
    int scored = 1;            // the stain whose amounts are scored, 0-based (the second by default)
    bool operator==(const StainSet&) const = default;
};

inline constexpr const char* kResidualName = "Residual";
inline constexpr double kMinStainAngleDegrees = 5.0;
inline constexpr double kMinStainDeterminant = 1e-3;

// The presets in the order they are offered: H-DAB (the default), H-E and H-E-DAB.
const std::vector<StainSet>& StainPresets();
const StainSet& DefaultStainSet();
// The preset of that name (compared without regard to case), or nothing.
std::optional<StainSet> FindStainPreset(const std::string& name);

// A checked set: unit rows, their names, and the inverse that turns optical densities into amounts.
struct StainMatrix {
    std::array<StainVector, 3> rows{};
    std::array<std::string, 3> names; // the stains', and "Residual" for the third row of a set of two
    std::array<std::array<double, 3>, 3> inverse{};
    int stainCount = 2;
    int scored = 1;

    // The amounts of one pixel's optical densities.
    std::array<double, 3> amounts(const StainVector& od) const;
};

// Checks the set, normalises its vectors, adds the residual to a set of two and inverts. Refused,
// naming the stains concerned: a set without two or three stains, a stain without a name, two
// stains whose names give the same table column (see StainColumnName), a zero vector, a negative
// component, two vectors less than 5 degrees apart, or |det M| < 1e-3; and a scored stain that is
// not one of the set's.
bool MakeStainMatrix(const StainSet& set, StainMatrix& matrix, std::string& error);

// A stain's name as table columns spell it: lower case, every character but ASCII letters and
// digits written as "_" ("Hematoxylin" gives "hematoxylin", "Fast Red" gives "fast_red").
std::string StainColumnName(const std::string& name);

// v scaled to length 1; a zero vector stays zero.
StainVector Normalised(const StainVector& v);
double VectorLength(const StainVector& v);
// The angle between two vectors in degrees (0 when either is zero).
double AngleDegrees(const StainVector& a, const StainVector& b);
StainVector Cross(const StainVector& a, const StainVector& b);

} // namespace tintara
