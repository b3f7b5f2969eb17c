/*
 * Builds the calibration cells of a picture's summary row from its pixel size: the size itself,
 * the target diameter in micrometres, the analysed area in square millimetres, and densities per
 * square millimetre.
 */
#include "core/analysis/calibration_columns.h"

#include "core/analysis/batch_analysis.h"
#include "core/stain/stain_tables.h"

#include <cmath>

namespace tintara {

const std::vector<std::string>& SummaryCalibrationColumns()
{
    static const std::vector<std::string> columns{"pixel_size_um", "diameter_um", "analysed_area_mm2",
                                                  "targets_per_mm2", "nuclei_per_mm2"};
    return columns;
}

std::vector<std::string> SummaryCalibrationCells(double microns, int diameter, double analysedPixels,
                                                 long long targets, long long nuclei)
{
    // The negated test also catches NaN. An unknown size gives a row of empty cells as wide as the
    // header.
    if (!(microns > 0) || !std::isfinite(microns))
        return std::vector<std::string>(SummaryCalibrationColumns().size());
    // Square micrometres times 1e-6: 1,000,000 pixels at 0.5 µm is 250,000 µm², so 0.25 mm², and
    // 100 targets give 400.0 per mm².
    const double squareMillimetres = analysedPixels * microns * microns * 1e-6;
    const auto perSquareMillimetre = [&](long long n) {
        // A negative count, such as nuclei not looked for, leaves its cell empty; so does an area
        // of zero.
        return n >= 0 && squareMillimetres > 0 ? FixedNumber(static_cast<double>(n) / squareMillimetres, 1)
                                               : std::string();
    };
    return {ExactNumber(microns), MicronsText(diameter, microns), FixedNumber(squareMillimetres, 6),
            perSquareMillimetre(targets), perSquareMillimetre(nuclei)};
}

std::string MicronsText(double pixels, double microns)
{
    return microns > 0 ? FixedNumber(pixels * microns, 3) : std::string();
}

std::string SquareMicronsText(double pixels, double microns)
{
    return microns > 0 ? FixedNumber(pixels * microns * microns, 2) : std::string();
}

} // namespace tintara
