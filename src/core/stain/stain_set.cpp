/*
 * Keeps the preset stain sets and turns a set into the matrix that colour deconvolution uses. The
 * presets are built once and shared, and lookups by name return copies. MakeStainMatrix checks in
 * this order: the count, the names, each vector, the angle of every pair, then the scored index.
 * After that it normalises the rows, adds the cross product as the residual row for a set of two,
 * checks the determinant and inverts by cofactors. The caller's matrix is assigned only after
 * every check passes.
 */
#include "core/stain/stain_set.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tintara {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The third field of each preset is its 0-based scored stain: DAB in H-DAB, eosin in H-E and DAB
// in H-E-DAB.
std::vector<StainSet> makePresets()
{
    return {
        {"H-DAB", {{"Hematoxylin", {0.65, 0.70, 0.29}}, {"DAB", {0.27, 0.57, 0.78}}}, 1},
        {"H-E", {{"Hematoxylin", {0.644211, 0.716556, 0.266844}}, {"Eosin", {0.092789, 0.954111, 0.283111}}}, 1},
        // With three stains the scored one is DAB, the immunostain, not the counterstain eosin.
        {"H-E-DAB",
         {{"Hematoxylin", {0.650, 0.704, 0.286}}, {"Eosin", {0.072, 0.990, 0.105}}, {"DAB", {0.268, 0.570, 0.776}}},
         2},
    };
}

// Cofactor expansion along the first row. The rows are the stains' unit vectors, so the absolute
// value shrinks towards 0 as they come closer to lying in one plane.
double determinant(const std::array<StainVector, 3>& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The angle is scaled by 10, rounded to a whole number and scaled back, then the unit sign is
// appended.
std::string degrees(double angle)
{
    // One decimal, as the windows show angles.
    return formatReal(static_cast<double>(roundHalfEven(angle * 10)) / 10) + "\xC2\xB0";
}

} // namespace

const std::vector<StainSet>& StainPresets()
{
    // A function-local static, so it is built on the first call only and is initialised once even
    // when several threads call at the same time.
    static const std::vector<StainSet> presets = makePresets();
    return presets;
}

// H-DAB, because it is the first preset.
const StainSet& DefaultStainSet() { return StainPresets().front(); }

std::optional<StainSet> FindStainPreset(const std::string& name)
{
    // Both sides are lower-cased, so the comparison ignores case; the first match is returned as a
    // copy.
    for (const StainSet& preset : StainPresets())
        if (lower(preset.name) == lower(name))
            return preset;
    return std::nullopt;
}

std::string StainColumnName(const std::string& name)
{
    std::string column;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Each byte of 128 or above becomes its own "_", so a letter spelled in several UTF-8
        // bytes turns into several underscores.
        column += (u < 128 && std::isalnum(u)) ? static_cast<char>(std::tolower(u)) : '_';
    }
    return column;
}

double VectorLength(const StainVector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

StainVector Normalised(const StainVector& v)
{
    const double length = VectorLength(v);
    // A zero vector is returned unchanged to avoid dividing by zero; MakeStainMatrix refuses zero
    // vectors before it normalises.
    if (length == 0)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

double AngleDegrees(const StainVector& a, const StainVector& b)
{
    const double la = VectorLength(a), lb = VectorLength(b);
    if (la == 0 || lb == 0)
        return 0;
    // The cosine is clamped because rounding can push it just past ±1 for parallel vectors, where
    // acos would give NaN.
    const double cosine = std::clamp((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb), -1.0, 1.0);
    return std::acos(cosine) * 180 / kPi;
}

StainVector Cross(const StainVector& a, const StainVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The optical densities form a row vector multiplied by the inverse: amount s = Σ_k od[k] ×
// inverse[k][s], that is C = OD M^-1.
std::array<double, 3> StainMatrix::amounts(const StainVector& od) const
{
    std::array<double, 3> c{};
    for (int s = 0; s < 3; ++s)
        c[static_cast<size_t>(s)] = od[0] * inverse[0][static_cast<size_t>(s)] + od[1] * inverse[1][static_cast<size_t>(s)] +
                                    od[2] * inverse[2][static_cast<size_t>(s)];
    return c;
}

bool MakeStainMatrix(const StainSet& set, StainMatrix& matrix, std::string& error)
{
    const size_t count = set.stains.size();
    if (count != 2 && count != 3) {
        error = "A stain set has two or three stains; this one has " + intText(static_cast<long long>(count)) + ".";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const Stain& s = set.stains[i];
        if (s.name.empty()) {
            error = "Stain " + intText(static_cast<long long>(i + 1)) + " has no name.";
            return false;
        }
        // Names are compared in their column form, so "Fast Red" and "fast_red" clash even though
        // they differ as text.
        for (size_t j = 0; j < i; ++j)
            if (StainColumnName(set.stains[j].name) == StainColumnName(s.name)) {
                error = "The stains " + set.stains[j].name + " and " + s.name +
                        " would share the table column " + StainColumnName(s.name) + "; give each a name of its own.";
                return false;
            }
        // A set of two gets its third row as the residual, so a stain whose column spelling
        // matches the residual's would collide with it in the tables.
        if (count == 2 && StainColumnName(s.name) == StainColumnName(kResidualName)) {
            error = std::string("A set of two stains names its third row ") + kResidualName +
                    "; give the stain another name.";
            return false;
        }
        // A non-finite component is reported with the same message as a zero vector.
        if (!std::all_of(s.vector.begin(), s.vector.end(), [](double v) { return std::isfinite(v); }) ||
            VectorLength(s.vector) == 0) {
            error = "The stain " + s.name + " has a zero vector.";
            return false;
        }
        if (std::any_of(s.vector.begin(), s.vector.end(), [](double v) { return v < 0; })) {
            error = "The stain " + s.name + " has a negative component; optical densities are never negative.";
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j) {
            // The vectors are compared before normalising, but the angle does not depend on
            // length, so this gives the same result.
            const double angle = AngleDegrees(set.stains[i].vector, set.stains[j].vector);
            if (angle < kMinStainAngleDegrees) {
                error = "The stains " + set.stains[i].name + " and " + set.stains[j].name + " are only " +
                        degrees(angle) + " apart; stains closer than 5\xC2\xB0 cannot be told apart.";
                return false;
            }
        }
    // Only the given stains can be scored, never the residual, because scored must be below count.
    if (set.scored < 0 || static_cast<size_t>(set.scored) >= count) {
        error = "The scored stain must be one of the set's " + intText(static_cast<long long>(count)) + " stains.";
        return false;
    }

    StainMatrix m;
    m.stainCount = static_cast<int>(count);
    m.scored = set.scored;
    for (size_t i = 0; i < count; ++i) {
        m.rows[i] = Normalised(set.stains[i].vector);
        m.names[i] = set.stains[i].name;
    }
    if (count == 2) {
        // Both rows are unit vectors at least 5° apart, so their cross product has length at least
        // sin 5° ≈ 0.087 and normalising it is well defined.
        m.rows[2] = Normalised(Cross(m.rows[0], m.rows[1]));
        m.names[2] = kResidualName;
    }
    const double det = determinant(m.rows);
    // The negated comparison also refuses a NaN determinant, which would pass a plain "<
    // kMinStainDeterminant" test.
    if (!(std::fabs(det) >= kMinStainDeterminant)) {
        // Only the given stains are named, joined as "A and B" or "A, B and C"; the residual is
        // left out.
        std::string names = m.names[0];
        for (size_t i = 1; i < count; ++i)
            names += (i + 1 == count ? " and " : ", ") + m.names[i];
        error = "The stains " + names + " are too nearly dependent (|det M| = " + formatSingle(std::fabs(det)) +
                ", below 0.001): their amounts cannot be separated.";
        return false;
    }
    // The inverse by cofactors: inverse[c][s] = cofactor[s][c] / det.
    const auto& r = m.rows;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // For element (i, j) the minor drops row j and column i. Taking the other rows and
            // columns in cyclic order, (k+1)%3 then (k+2)%3, gives each cofactor its correct sign
            // without a separate (-1)^(i+j) factor.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            m.inverse[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                (r[static_cast<size_t>(i1)][static_cast<size_t>(j1)] * r[static_cast<size_t>(i2)][static_cast<size_t>(j2)] -
                 r[static_cast<size_t>(i1)][static_cast<size_t>(j2)] * r[static_cast<size_t>(i2)][static_cast<size_t>(j1)]) /
                det;
        }
    // Assigned only here, so a refused set leaves the caller's matrix as it was.
    matrix = m;
    return true;
}

} // namespace tintara
