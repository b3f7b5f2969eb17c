/*
 * Builds user corrections to a nuclei measurement and applies them. TierEdit and DeleteEdit name a
 * nucleus by index, while MeasureDrawnNucleus turns a drawn polygon into an Add edit by measuring
 * its pixels with the measurement's own white and stain matrix; CirclePolygon supplies such a
 * polygon for a circle. ApplyNucleusEdits copies the measurement, replays the edits in list order
 * and takes the scores again over the nuclei not deleted. An index is checked against the list as
 * it stands when its edit is replayed, so a later edit can name a nucleus added earlier.
 */
#include "core/stain/nucleus_edits.h"

#include <algorithm>
#include <cmath>

namespace tintara {

NucleusEdit TierEdit(int nucleus, int tier)
{
    NucleusEdit e;
    e.kind = NucleusEdit::Kind::Tier;
    e.nucleus = nucleus;
    e.tier = tier;
    return e;
}

NucleusEdit DeleteEdit(int nucleus)
{
    NucleusEdit e;
    e.kind = NucleusEdit::Kind::Delete;
    e.nucleus = nucleus;
    return e;
}

NucleiMeasurement ApplyNucleusEdits(const NucleiMeasurement& found, const NucleusEdits& edits)
{
    // With no edits the copy keeps `edited`, `tiers` and `scored` exactly as the measurement holds
    // them, with nothing reset.
    if (edits.empty())
        return found;
    NucleiMeasurement m = found;
    const size_t count = m.nuclei.size();
    // `edited` is cleared for every found nucleus, while `tiers` and `scored` are made exactly
    // count long, so the index k below is in range for all three.
    m.edited.assign(count, "");
    m.tiers.resize(count, 0);
    m.scored.resize(count, 0);
    for (const NucleusEdit& e : edits) {
        if (e.kind == NucleusEdit::Kind::Add) {
            // An added nucleus goes on the end of each parallel vector; `drawnOutlines` gains one
            // entry per Add edit only.
            m.nuclei.push_back(e.added);
            m.scored.push_back(e.scored);
            // Tiers are held to 0..3: a tier of 5 becomes 3, and -1 becomes 0.
            m.tiers.push_back(std::clamp(e.tier, 0, 3));
            m.edited.push_back("added");
            m.drawnOutlines.push_back(e.outline);
            continue;
        }
        // An index that is negative or past the nuclei present so far, added ones included, is
        // skipped without error.
        if (e.nucleus < 0 || static_cast<size_t>(e.nucleus) >= m.nuclei.size())
            continue;
        const auto k = static_cast<size_t>(e.nucleus);
        if (e.kind == NucleusEdit::Kind::Delete) {
            // A deleted nucleus stays in the vectors so later indices do not shift; a later Tier
            // edit on it replaces "deleted" with "tier" and so brings it back into the scores.
            m.edited[k] = "deleted";
        } else {
            m.tiers[k] = std::clamp(e.tier, 0, 3);
            // A nucleus drawn by hand stays one whatever its tier becomes.
            if (m.edited[k] != "added")
                m.edited[k] = "tier";
        }
    }
    // Tiers and areas are gathered in parallel, in nucleus order, from every nucleus not marked
    // deleted.
    std::vector<int> tiers;
    std::vector<double> areas;
    for (size_t k = 0; k < m.nuclei.size(); ++k) {
        if (m.edited[k] == "deleted")
            continue;
        tiers.push_back(m.tiers[k]);
        areas.push_back(static_cast<double>(m.nuclei[k].area));
    }
    m.scores = ScoreTiers(tiers, areas);
    return m;
}

namespace {

// Even-odd rule: a point on no edge is inside when a ray from it crosses the ring an odd number of times.
bool inside(const std::vector<std::pair<double, double>>& ring, double x, double y)
{
    bool in = false;
    // j trails i and starts at the last corner, so the closing edge is tested too. A horizontal
    // edge never passes the first test, so the division has no zero. For the square
    // (0,0),(2,0),(2,2),(0,2) and the point (1,1), only the edges at x = 2 and x = 0 span y = 1,
    // and only 1 < 2 holds: one crossing, inside. The ring must not be empty.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto [xi, yi] = ring[i];
        const auto [xj, yj] = ring[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

} // namespace

bool MeasureDrawnNucleus(const PictureView& picture, const NucleiMeasurement& found, const StainSetup& setup,
                         const std::vector<std::pair<double, double>>& polygon, NucleusEdit& edit, std::string& error)
{
    // The checks here make the ring given to inside hold at least three corners.
    if (polygon.size() < 3 || picture.empty()) {
        error = "A nucleus needs at least three corners on the picture.";
        return false;
    }
    // The bounding box starts at the first corner and grows over the others.
    double left = polygon[0].first, right = left, top = polygon[0].second, bottom = top;
    for (const auto& [x, y] : polygon) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            error = "A nucleus needs at least three corners on the picture.";
            return false;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Floor and ceil widen the box to whole pixels and clip it to the picture: corners spanning x
    // 3.2 to 7.6 give x0 = 3 and x1 = 8, and columns 3..7 are tested at centres 3.5..7.5.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(picture.width, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(picture.height, static_cast<int>(std::ceil(bottom)));
    NucleusLabels labels;
    // A box wholly off the picture leaves the labels empty with count 0, which is refused below.
    if (x1 > x0 && y1 > y0) {
        labels.width = x1 - x0;
        labels.height = y1 - y0;
        labels.labels.assign(static_cast<size_t>(labels.width) * static_cast<size_t>(labels.height), 0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (inside(polygon, x + 0.5, y + 0.5)) {
                    labels.labels[static_cast<size_t>(y - y0) * static_cast<size_t>(labels.width) +
                                  static_cast<size_t>(x - x0)] = 1;
                    // The drawn nucleus is the only label, number 1. The same labels are passed as
                    // its cells, so the nucleus is its own cell.
                    labels.count = 1;
                }
    }
    if (labels.count == 0) {
        error = "The outline drawn holds no pixel of the picture.";
        return false;
    }
    StainPlanes planes;
    // Planes are made only over the box, so x0 and y0 are passed on as offsets and the centre
    // comes out in picture coordinates.
    ComputeStainPlanes(picture.part({x0, y0, labels.width, labels.height}), StainConverter(found.white, found.matrix),
                       planes);
    const std::vector<NucleusValues> values =
        MeasureNucleusValues(labels, labels.labels, planes, found.matrix.scored, x0, y0);
    if (values.empty()) {
        error = "The outline drawn holds no pixel of the picture.";
        return false;
    }
    edit = NucleusEdit{};
    edit.kind = NucleusEdit::Kind::Add;
    edit.added = values.front();
    edit.scored = ScoredValue(edit.added, found.matrix.scored, setup.compartment);
    // Under the membrane compartment the tier is 0 rather than one from the thresholds.
    edit.tier = setup.compartment == StainCompartment::Membrane ? 0 : TierOf(edit.scored, setup.thresholds);
    for (const auto& [x, y] : polygon)
        edit.outline.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    edit.outline.push_back(edit.outline.front());
    return true;
}

std::vector<std::pair<double, double>> CirclePolygon(double centreX, double centreY, double radius)
{
    // 48 corners spaced 7.5 degrees apart, starting at (centreX + radius, centreY). The first
    // corner is not repeated, because inside wraps the last edge itself. A radius of 0 puts every
    // corner at one point, and MeasureDrawnNucleus then finds no pixel inside.
    constexpr int kCorners = 48;
    std::vector<std::pair<double, double>> ring;
    for (int k = 0; k < kCorners; ++k) {
        const double a = 2 * 3.14159265358979323846 * k / kCorners;
        ring.emplace_back(centreX + radius * std::cos(a), centreY + radius * std::sin(a));
    }
    return ring;
}

} // namespace tintara
