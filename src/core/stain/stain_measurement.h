#pragma once
// Stain measurement of one picture, for the windows and the batch tool alike: a picture in, its
// nuclei with their stain amounts, tiers and scores out; or targets in, their stain amounts out.
// A whole slide is measured a field at a time and gives the nuclei its whole picture would give.
#include "core/picture/pixel_buffer.h"
#include "core/stain/cell_membranes.h"
#include "core/stain/nucleus_segmentation.h"
#include "core/stain/nucleus_settings.h"
#include "core/stain/nucleus_values.h"
#include "core/stain/optical_density.h"
#include "core/stain/picture_view.h"
#include "core/stain/stain_scores.h"
#include "core/stain/stain_set.h"
#include "core/stain/target_stain.h"

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace tintara {

// Everything a stain measurement is set up with; the [STAINS] section of a setup file holds it.
struct StainSetup {
    StainSet set = DefaultStainSet();
    bool estimateWhite = false; // the white estimated from each picture, or else `white`
    StainWhite white;
    StainCompartment compartment = StainCompartment::NucleusMean;
    StainThresholds thresholds;
    NucleusSettings nuclei;
    MembraneSettings membrane; // measured under the membrane compartment only

    bool operator==(const StainSetup&) const = default;
};

// The membrane band's width in pixels: the setting in micrometres at the picture's pixel size (the
// nominal one when it gives none), or in pixels when the nuclei's sizes are set in pixels.
double MembraneBandPixels(const StainSetup& setup, double micronsPerPixel);

bool CheckStainSetup(const StainSetup& setup, std::string& error);

// The white a measurement of this picture uses: the fixed one, or the picture's own.
StainWhite WhiteFor(const PictureView& picture, const StainSetup& setup);

struct NucleiMeasurement {
    bool ok = false;
    std::string error;            // why nothing was measured
    StainMatrix matrix;
    StainWhite white;
    double threshold = 0;         // on the background-free hematoxylin, Otsu's or the fixed one
    std::vector<NucleusValues> nuclei;
    std::vector<double> scored;   // the compartment's value of each nucleus
    std::vector<int> tiers;       // under the membrane compartment, each cell's membrane class
    bool membranes = false;       // measured under the membrane compartment: the nuclei's membranes are set
    StainScores scores;
    // Which nucleus and which cell each pixel belongs to, for outlines; whole pictures only.
    NucleusLabels labels;
    std::vector<int32_t> cells;
    // The pixel size the sizes were taken at (0 when the picture gave none), and the note saying
    // they were taken in pixels for want of one ("" otherwise).
    double micronsPerPixel = 0;
    std::string sizeNote;
    // What the measurement has to say about the picture: colours that do not fit the stain set,
    // glass that is not the white used (wrongWhite then set, for the caller to say how to mend it).
    std::vector<std::string> warnings;
    bool wrongWhite = false;
    // What the user did to each nucleus when reviewing them (nucleus_edits.h): "", "tier",
    // "deleted" or "added"; empty when they were never reviewed. A deleted nucleus stays listed
    // but counts in no score and carries no target.
    std::vector<std::string> edited;
    // The outlines (polygon corners, picture pixels) of the nuclei added by hand, which follow the
    // nuclei found in `nuclei`.
    std::vector<std::vector<std::pair<int, int>>> drawnOutlines;
};

// Finds and measures the nuclei of a picture. micronsPerPixel is the picture's pixel size, 0 when
// unknown (then sizes in micrometres are taken at the nominal pixel size, or refused when the
// setup demands micrometres). A picture of more than 4 megapixels (16 with outlines) is measured a
// field at a time (MeasureNucleiInFields), so the memory it takes stays bounded whatever its size;
// its labels and cells then stay empty. With outlines (for a window that draws them) the labels
// and cells of pictures up to 16 megapixels are kept. With findWith (another set than the
// setup's), nuclei are found with that set and measured with the setup's: stains estimated from
// the picture then change the nuclei's amounts and tiers, never which nuclei there are.
NucleiMeasurement MeasureNuclei(const PictureView& picture, const StainSetup& setup, double micronsPerPixel = 0,
                                const StainSet* findWith = nullptr, bool outlines = false);

// Reads the pixels of rect (inside the slide) into pixels; false with the reason when it cannot.
using FieldReader = std::function<bool(const PixelRect& rect, PixelBuffer& pixels, std::string& error)>;

// The margin read around each field: wide enough for every step whose reach is bounded (the
// background disk, the smoothing, a nucleus and its cell) to see what it would see in the whole
// picture.
int FieldMargin(const NucleusSettings& pixels);
// Its two parts: what the relief needs (the background's disk, the smoothing), and what a nucleus
// and its cell need once the relief is known.
int ReliefMargin(const NucleusSettings& pixels);
int LabelMargin(const NucleusSettings& pixels);

// The same for a slide of width x height pixels read in fields of fieldSize x fieldSize (each with
// its margin). A nucleus belongs to the field its centre lies in, so each is found once. The white
// (when estimated) and Otsu's threshold are taken over the whole slide, in a pass over its fields
// before the measuring pass, so they do not depend on the field size either. labels and cells stay
// empty.
NucleiMeasurement MeasureNucleiInFields(int width, int height, int fieldSize, const FieldReader& read,
                                        const StainSetup& setup, double micronsPerPixel = 0,
                                        const StainSet* findWith = nullptr);

// A target: the top-left corner of its bounding square and its diameter, in picture pixels.
struct TargetCircle {
    double top = 0;
    double left = 0;
    int diameter = 0;
};

struct TargetsMeasurement {
    bool ok = false;
    std::string error;
    StainMatrix matrix;
    StainWhite white;
    std::vector<TargetStainValues> targets;
    std::vector<double> scored; // the scored stain's value under the compartment
    std::vector<int> tiers;
    std::vector<int> nucleus;   // the nucleus (index) each target takes its measurement from; -1: its circle
    StainScores scores;         // by count only: a target's circle is no object's area
};

// A target standing on a nucleus found (its centre within the circle of the nucleus's area around
// the nucleus's centre; the nearest such nucleus) takes that nucleus's measurement: its amounts,
// its scored value under the compartment and so its tier, the same as the nuclei table gives it.
// A target on no nucleus is measured on its circle: the mean of its pixels' amounts (the scored
// stain's largest pixel under NucleusMax). Nuclei measured with other stains or another white than
// the setup gives are not used.
TargetsMeasurement MeasureTargets(const PictureView& picture, const std::vector<TargetCircle>& targets,
                                  const StainSetup& setup, const NucleiMeasurement* nuclei = nullptr);

// The nucleus each target stands on (as above), -1 for none.
std::vector<int> NucleiUnderTargets(const std::vector<TargetCircle>& targets, const NucleiMeasurement& nuclei);

// What a measurement of the picture with the setup would have to say of it (as NucleiMeasurement's
// warnings: colours that do not fit the set, a white that is not the glass, whiteIsWrong set then),
// for the targets' measurement, which finds no nuclei.
std::vector<std::string> StainWarnings(const PictureView& picture, const StainSetup& setup, bool* whiteIsWrong = nullptr);

// A warning of the measurement ("the colours do not fit ...") as a sentence to show: its first
// letter in capitals, a full stop at its end.
std::string WarningSentence(const std::string& clause);

// The scored value of a nucleus under a compartment.
double ScoredValue(const NucleusValues& nucleus, int scored, StainCompartment compartment);

// How many of the nuclei become targets of the colour model (the first ones, up to its limit of
// 238), and the note for the run when some were left out ("" when none were).
inline constexpr int kMaxNucleusTargets = 238;
int NucleusTargetCount(int nuclei);
std::string NucleusTargetNote(int nuclei);

} // namespace tintara
