#pragma once
// The picture work of tintara-batch: targets found by object detection, and the annotated picture.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_options.h"

#include <QImage>

#include <string>
#include <vector>

namespace tintara {

// Runs the detection on the whole picture as the auto-detect window does with remembered
// settings, and gives the target centres on the picture (at most 238). Returns an error text,
// empty on success.
std::string DetectTargetCentres(const QImage& picture, const BatchOptions& options,
                                std::vector<TargetCentre>& centres);

// Writes the annotated picture of an analysis ("Save result file", with the score box). Given
// the only handle of the picture (moved in), it draws into it instead of a copy. Returns an error
// text, empty on success.
std::string WriteAnnotatedPicture(QImage picture, PictureAnalysis& analysis, const std::string& format,
                                  const std::string& path);

} // namespace tintara
