#include "core/stain/stain_tables.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tintara {

namespace {

std::string odColumn(const std::string& name) { return StainColumnName(name) + "_od"; }

} // namespace

std::vector<std::string> TargetStainColumns(const StainMatrix& matrix)
{
    return {odColumn(matrix.names[0]), odColumn(matrix.names[1]), odColumn(matrix.names[2]), "tier"};
}

std::vector<std::string> TargetStainCells(const TargetStainValues& values, int tier)
{
    return {FixedNumber(values.mean[0], 4), FixedNumber(values.mean[1], 4), FixedNumber(values.mean[2], 4),
            intText(tier)};
}

std::string NucleiCsv(const NucleiMeasurement& m, double microns)
{
    const bool calibrated = microns > 0 && std::isfinite(microns);
    const std::string scored = StainColumnName(m.matrix.names[static_cast<size_t>(m.matrix.scored)]);
    std::string csv = "id,x,y,area_px," + odColumn(m.matrix.names[0]) + "," + odColumn(m.matrix.names[1]) + "," +
                      odColumn(m.matrix.names[2]) + ",cell_" + scored + "_od,cytoplasm_" + scored + "_od," + scored +
                      "_od_max,tier" + std::string(calibrated ? ",x_um,y_um,area_um2" : "") +
                      std::string(m.membranes ? ",membrane_od,membrane_completeness,membrane_class" : "") +
                      std::string(m.edited.empty() ? "" : ",edited") + "\r\n";
    for (size_t i = 0; i < m.nuclei.size(); ++i) {
        const NucleusValues& v = m.nuclei[i];
        csv += intText(static_cast<long long>(i + 1)) + "," + FixedNumber(v.x, 2) + "," + FixedNumber(v.y, 2) + "," +
               intText(v.area) + "," + FixedNumber(v.mean[0], 4) + "," + FixedNumber(v.mean[1], 4) + "," +
               FixedNumber(v.mean[2], 4) + "," + FixedNumber(v.cellMean, 4) + "," + FixedNumber(v.cytoplasmMean, 4) +
               "," + FixedNumber(v.scoredMax, 4) + "," + intText(i < m.tiers.size() ? m.tiers[i] : 0);
        if (calibrated)
            csv += "," + FixedNumber(v.x * microns, 3) + "," + FixedNumber(v.y * microns, 3) + "," +
                   FixedNumber(static_cast<double>(v.area) * microns * microns, 2);
        if (m.membranes)
            csv += "," + FixedNumber(v.membraneOd, 4) + "," + FixedNumber(v.membraneCompleteness, 3) + "," +
                   MembraneClassName(static_cast<MembraneClass>(std::clamp(i < m.tiers.size() ? m.tiers[i] : 0, 0, 3)));
        if (!m.edited.empty())
            csv += "," + (i < m.edited.size() ? m.edited[i] : std::string());
        csv += "\r\n";
    }
    return csv;
}

const std::vector<std::string>& SummaryStainColumns()
{
    static const std::vector<std::string> columns{
        "stain_set", "compartment", "nuclei", "negative", "tier1", "tier2", "tier3", "stain_positive", "h_score",
        "allred_proportion", "allred_intensity", "allred", "labelling_index_area"};
    return columns;
}

std::vector<std::string> SummaryStainCells(const std::string& setName, StainCompartment compartment,
                                           const StainScores& s)
{
    return {setName,
            CompartmentName(compartment),
            intText(s.objects),
            intText(s.tiers[0]),
            intText(s.tiers[1]),
            intText(s.tiers[2]),
            intText(s.tiers[3]),
            FixedNumber(s.positivePercent, 1),
            FixedNumber(s.hScore, 1),
            intText(s.allredProportion),
            intText(s.allredIntensity),
            intText(s.allred),
            FixedNumber(s.labellingIndexArea, 1)};
}

} // namespace tintara
