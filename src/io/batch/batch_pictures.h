#pragma once
// The picture work of tintara-batch: targets found by object detection, and the annotated picture.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_options.h"
#include "core/analysis/slide_fields.h"
#include "core/detection/detection_window_settings.h"

#include <QImage>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

// The detection setup of a run, read once from the bytes of its file: its settings, the scale it
// records for its sizes (0: none), and why it cannot be applied (every picture detected on then
// fails with it).
struct BatchDetection {
    AutoDetectSettings settings;
    double recordedScale = 0;
    std::string error;
};
BatchDetection SettleBatchDetection(const std::string& setupBytes);

// The scale the detection works at on a picture of that width: the one the setup records for its
// sizes, else the one the detection window takes for a picture of that width.
double DetectionScale(const BatchDetection& detection, int pictureWidth);

// Runs the detection on the whole picture as the auto-detect window does with remembered
// settings, and gives the centres on the picture of every object it found, in the order found
// (the analysis places the first 238 and counts the rest). Returns an error text, empty on success.
std::string DetectTargetCentres(const QImage& picture, const BatchDetection& detection,
                                std::vector<TargetCentre>& centres);

// The same two with the setup read from the run's file (--detect-setup, else the sort-method
// setup) at each call.
std::string DetectTargetCentres(const QImage& picture, const BatchOptions& options,
                                std::vector<TargetCentre>& centres);
double DetectionScale(const BatchOptions& options, int pictureWidth);

// Writes the bytes of a file where it belongs; an error text, empty on success. Left empty, a
// file is written in one step with writeFileAtomic.
using OutputWriter = std::function<std::string(const std::string& path, std::string_view bytes)>;

// Writes the annotated picture of an analysis ("Save result file", with the score box). Given
// the only handle of the picture (moved in), it draws into it instead of a copy. The file records
// micronsPerPixel as its resolution where its format can, or, at 0, no resolution at all (none
// is made up). Returns an error text, empty on success.
std::string WriteAnnotatedPicture(QImage picture, PictureAnalysis& analysis, const std::string& format,
                                  const std::string& path, const OutputWriter& write = {},
                                  double micronsPerPixel = 0);

class SlideFile;

// The overview of a whole slide is at most this many pixels on its long side, and has a legend
// strip this high below it, at least kOverviewLegendWidth wide.
inline constexpr int kOverviewLongSide = 2048;
inline constexpr int kOverviewLegendHeight = 32;
inline constexpr int kOverviewLegendWidth = 240;

// The overview of a whole slide after its fields (cut from level fieldLevel) are analysed: the
// finest level no more than kOverviewLongSide pixels on its long side (else the smallest level,
// scaled down a block at a time), each analysed field whose types counted targets tinted by its
// positive share, from blue (0 %) to red (100 %), half transparent over the tissue, with its
// border drawn where fields are large enough to show one; skipped fields are left as they are.
// The legend strip below names the colour scale. A null picture, with error saying why, when the
// slide cannot be read.
QImage DrawSlideOverview(SlideFile& slide, const std::vector<SlideField>& fields, int fieldLevel, std::string& error);

// The tint of a positive share from 0 to 1, opaque: blue at 0 through violet to red at 1.
QColor PositiveShareColour(double share);

// Draws the overview and writes it to path in format (as --annotate names it). Returns an error
// text, empty on success.
std::string WriteSlideOverview(SlideFile& slide, const std::vector<SlideField>& fields, int fieldLevel,
                               const std::string& format, const std::string& path, const OutputWriter& write = {});

} // namespace tintara
