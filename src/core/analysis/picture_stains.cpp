#include "core/analysis/picture_stains.h"

#include "core/base/numbers.h"
#include "core/stain/stain_estimate.h"
#include "core/stain/stain_tables.h"

namespace tintara {

std::string StainSetCell(const StainSet& set)
{
    if (!set.name.empty())
        return set.name;
    std::string names;
    for (const Stain& s : set.stains)
        names += (names.empty() ? "" : "/") + s.name;
    return names;
}

PictureStainSetup SettlePictureStains(const PictureView& picture, const StainRequest& stains)
{
    PictureStainSetup out;
    out.setup = stains.setup;
    out.setup.white = WhiteFor(picture, stains.setup);
    out.setup.estimateWhite = false;
    out.findWith = stains.setup.set;
    out.setCell = StainSetCell(stains.setup.set);
    if (!stains.estimate)
        return out;
    StainEstimate estimate;
    std::string why;
    if (!EstimateStains(picture, std::nullopt, out.setup.white, stains.setup.set, estimate, why)) {
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        out.notes.push_back("the stains could not be estimated (" + why + "); " + out.setCell + " was used");
        return out;
    }
    out.setup.set = estimate.set;
    // The row names the vectors measured with, normalised, so that the picture can be measured
    // again with them.
    out.setCell = "estimate:";
    for (size_t k = 0; k < estimate.set.stains.size(); ++k) {
        const Stain& s = estimate.set.stains[k];
        const StainVector v = Normalised(s.vector);
        out.setCell += (k ? "; " : " ") + s.name + " " + FixedNumber(v[0], 4) + " " + FixedNumber(v[1], 4) + " " +
                       FixedNumber(v[2], 4);
    }
    for (const std::string& warning : estimate.warnings)
        out.notes.push_back(warning);
    for (const std::string& note : estimate.notes)
        out.notes.push_back(note);
    return out;
}

std::string StainSetCellOf(const std::string& setCell, const NucleiMeasurement& measurement)
{
    return measurement.sizeNote.empty() ? setCell : setCell + kSizesInPixelsCell;
}

std::vector<TargetCentre> NucleusTargetCentres(const NucleiMeasurement& measurement)
{
    std::vector<TargetCentre> centres;
    const int count = NucleusTargetCount(static_cast<int>(measurement.nuclei.size()));
    for (int k = 0; k < count; ++k)
        centres.push_back({measurement.nuclei[static_cast<size_t>(k)].x, measurement.nuclei[static_cast<size_t>(k)].y});
    return centres;
}

bool AddTargetStains(const PictureView& picture, const StainSetup& setup, std::vector<TargetRow>& rows,
                     std::string& error, const NucleiMeasurement* nuclei)
{
    std::vector<TargetCircle> circles;
    for (const TargetRow& r : rows)
        circles.push_back({r.top, r.left, static_cast<int>(r.size)});
    const TargetsMeasurement m = MeasureTargets(picture, circles, setup, nuclei);
    if (!m.ok) {
        error = m.error;
        return false;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string> cells = TargetStainCells(m.targets[k], m.tiers[k]);
        rows[k].extra.insert(rows[k].extra.end(), cells.begin(), cells.end());
    }
    return true;
}

std::vector<std::string> TargetStainHeader(const StainSetup& setup)
{
    StainMatrix matrix;
    std::string error;
    if (!MakeStainMatrix(setup.set, matrix, error))
        return {};
    return TargetStainColumns(matrix);
}

} // namespace tintara
