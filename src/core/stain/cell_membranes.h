#pragma once
// The membrane of each cell: the band along the border of the cell its nucleus was grown into, its
// median scored stain, the share of the border that is stained, and the class a membrane marker
// (HER2, PD-L1) reads from the two.
//
// The band runs along both sides of the border, half its width on each. Where two cells meet, the
// membranes of both lie together on the border, so the border belongs to both: each cell's band
// takes in the neighbour's half too, and the two cells read the same pixels there. A stretch of
// border is then judged the same from either side, and a membrane a pixel off the border (as grown
// cells are, on a blurred picture) is still found from both.
//
// The border is walked by angle around the nucleus's centre in sectors of ten degrees; a sector is
// stained when the band's mean stain in it is at or above the staining threshold, and the
// completeness is the share of stained sectors among those the band reaches.
//   none                       completeness below partialShare
//   incomplete faint           from partialShare up to completeShare, whatever the stain's intensity
//   complete weak-to-moderate  from completeShare, membrane OD below intenseOd
//   complete intense           from completeShare, membrane OD from intenseOd
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

struct MembraneSettings {
    double bandWidth = 1;       // micrometres, or pixels when the nuclei's sizes are set in pixels
    double positiveOd = 0.1;    // the staining threshold: a stretch of border at or above it is stained
    double partialShare = 0.1;  // the least completeness of a stained membrane
    double completeShare = 0.9; // the least completeness of a complete membrane
    double intenseOd = 0.6;     // the least membrane OD of an intense complete membrane

    bool operator==(const MembraneSettings&) const = default;
};

// Each setting finite and in its range (shares 0..1, partial not above complete, a band of 0 to 20
// pixels); the reason otherwise.
bool CheckMembraneSettings(const MembraneSettings& settings, std::string& error);

enum class MembraneClass { None, IncompleteFaint, CompleteWeakModerate, CompleteIntense };

// "none", "incomplete faint", "complete weak-to-moderate", "complete intense".
std::string MembraneClassName(MembraneClass membraneClass);
std::optional<MembraneClass> MembraneClassOfName(const std::string& name);

struct MembraneValues {
    double od = 0;           // median scored stain on the cell's own half of its band; 0 without one
    double completeness = 0; // 0..1
    int sectors = 0;         // sectors of the border the band reaches
};

MembraneClass ClassOfMembrane(const MembraneValues& values, const MembraneSettings& settings);

// The band's half-width in whole pixels (at least one pixel on each side of the border) for a band
// of bandWidth pixels.
int MembraneBandRows(double bandWidthPixels);

// The membranes of cells 1..count (element k - 1 for cell k) of a label picture of width x height
// (rows top-down, 0 for no cell), each walked around the centre (x, y) of its nucleus in the
// picture's pixels, on the scored stain's plane of the same size.
struct MembraneCentre {
    double x = 0;
    double y = 0;
};
std::vector<MembraneValues> MeasureMembranes(const std::vector<int32_t>& cells, int width, int height,
                                             const std::vector<MembraneCentre>& centres,
                                             const std::vector<float>& scored, int bandRows, double positiveOd);

} // namespace tintara
