// Finds and measures the nuclei of a picture given as a binary PPM (P6, 8 bits) with the stain
// measurement's default setup, and writes the nuclei table and a line of scores:
//     stain_nuclei_tool PICTURE.ppm NUCLEI.csv
// For the check against the reference pipeline written with scikit-image, which reads the same
// picture.
#include "core/stain/stain_measurement.h"
#include "core/stain/stain_tables.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace tintara;

namespace {

bool readPpm(const std::string& path, PixelBuffer& dib)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    if (!(in >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255 || width <= 0 ||
        height <= 0 || width > 100000 || height > 100000)
        return false;
    in.get();
    if (!dib.Create(width, height))
        return false;
    std::string row(static_cast<size_t>(3 * width), '\0');
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), static_cast<std::streamsize>(row.size())))
            return false;
        uint8_t* p = dib.StorageRow(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            p[3 * x] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x + 2)]);
            p[3 * x + 1] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x + 1)]);
            p[3 * x + 2] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x)]);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: stain_nuclei_tool PICTURE.ppm NUCLEI.csv\n";
        return 2;
    }
    PixelBuffer picture;
    if (!readPpm(argv[1], picture)) {
        std::cerr << "cannot read " << argv[1] << " as an 8-bit binary PPM\n";
        return 2;
    }
    const NucleiMeasurement m = MeasureNuclei(ViewOf(picture), StainSetup{});
    if (!m.ok) {
        std::cerr << m.error << "\n";
        return 1;
    }
    std::ofstream(argv[2], std::ios::binary) << NucleiCsv(m);
    const StainScores& s = m.scores;
    std::cout << "nuclei " << s.objects << " tiers " << s.tiers[0] << " " << s.tiers[1] << " " << s.tiers[2] << " "
              << s.tiers[3] << " positive " << FixedNumber(s.positivePercent, 1) << " h_score "
              << FixedNumber(s.hScore, 1) << " allred " << s.allred << " threshold " << FixedNumber(m.threshold, 4)
              << "\n";
    return 0;
}
