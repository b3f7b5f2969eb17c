#pragma once
// The columns a known pixel size adds to tintara-batch's tables. A table gains them only once a
// row of it has a pixel size; from then on they stay, left empty in rows without one, so a
// table read by pandas keeps one header whatever pictures come in. A table none of whose rows
// has a pixel size keeps the columns it always had.
//
// Numbers are written with a decimal point, whatever the locale: the pixel size in its shortest
// exact form, lengths and coordinates in micrometres with three decimals, areas in square
// micrometres with two, areas in square millimetres with six, densities with one.
#include <string>
#include <vector>

namespace tintara {

// After the summary's other columns: pixel_size_um, diameter_um, analysed_area_mm2,
// targets_per_mm2, nuclei_per_mm2.
const std::vector<std::string>& SummaryCalibrationColumns();

// The cells of a picture's summary row: its pixel size, the target diameter in pixels, the
// analysed area in pixels (the whole picture, or a slide's analysed fields), the targets placed
// and the nuclei found (negative when nuclei were not looked for: that cell stays empty). All
// empty when micronsPerPixel is not above 0.
std::vector<std::string> SummaryCalibrationCells(double micronsPerPixel, int diameter, double analysedPixels,
                                                 long long targets, long long nuclei);

// A length or coordinate in pixels as micrometres ("" when the pixel size is not known).
std::string MicronsText(double pixels, double micronsPerPixel);
// An area in pixels as square micrometres.
std::string SquareMicronsText(double pixels, double micronsPerPixel);

} // namespace tintara
