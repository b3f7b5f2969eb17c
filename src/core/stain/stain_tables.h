#pragma once
// The stain columns of the batch tool's tables, as text:
// - the targets table gains, after its last column, one column per row of the stain matrix
//   (hematoxylin_od, dab_od, residual_od: the stains' names in lower case) and tier;
// - NAME.nuclei.csv lists every nucleus found:
//   id,x,y,area_px,<s1>_od,<s2>_od,<s3>_od,cell_<s>_od,cytoplasm_<s>_od,<s>_od_max,tier
//   where <s> is the scored stain; measured under the membrane compartment, each row ends with
//   membrane_od, membrane_completeness (a share, three decimals) and membrane_class (none,
//   incomplete faint, complete weak-to-moderate, complete intense), after the micrometre columns;
//   nuclei the user reviewed end with edited (empty, tier, deleted or added);
// - the summary gains stain_set,compartment,nuclei,negative,tier1,tier2,tier3,stain_positive,
//   h_score,allred_proportion,allred_intensity,allred,labelling_index_area.
// Optical densities are written with four decimals, centres with two, shares and scores with one,
// always with a point.
#include "core/base/numbers.h" // FixedNumber, which the tables write with
#include "core/stain/stain_measurement.h"

#include <string>
#include <vector>

namespace tintara {

std::vector<std::string> TargetStainColumns(const StainMatrix& matrix);
std::vector<std::string> TargetStainCells(const TargetStainValues& values, int tier);

// The whole nuclei table, lines ended by CR LF as the other tables. With a pixel size
// (micrometres per pixel, above 0) each row also gives x_um, y_um (three decimals) and area_um2
// (two) after its last column.
std::string NucleiCsv(const NucleiMeasurement& measurement, double micronsPerPixel = 0);

const std::vector<std::string>& SummaryStainColumns();
// The cells for a picture's row; setName is the stain set's name as the row should show it.
std::vector<std::string> SummaryStainCells(const std::string& setName, StainCompartment compartment,
                                           const StainScores& scores);

} // namespace tintara
