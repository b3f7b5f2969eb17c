#pragma once
// The fields a whole slide is cut into for tintara-batch, their table, and the slide's summary
// numbers made from the fields' own.
#include "core/analysis/batch_csv.h"
#include "core/colour/sort_setup_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tintara {

struct SlideField {
    int64_t x = 0, y = 0;    // top left corner on the level, in its pixels
    int width = 0, height = 0;
    int level = 0;
    bool skipped = false;    // background: not analysed
    SummaryRow numbers;      // the field's counts, shares, positive and score when analysed
    double detectionScale = 0; // the scale its targets were detected at; 0 when not detected
};

// The fields of a level of width by height pixels, fieldWidth by fieldHeight each from the top
// left corner, left to right then top to bottom; those at the right and bottom edges are as
// large as the level leaves them.
std::vector<SlideField> CutIntoFields(int64_t width, int64_t height, int fieldWidth, int fieldHeight, int level);

// The level whose microns per pixel, micronsAtFull (level 0's) times the level's downsample, is
// nearest wanted; of two as near, the finer. -1 when there is no level or micronsAtFull is not
// above 0.
int NearestMppLevel(double micronsAtFull, const std::vector<double>& downsamples, double wanted);

// The table NAME.fields.csv: one row per field.
std::string FieldsCsv(const std::vector<SlideField>& fields);

// The summary numbers of the whole slide: the counts (targets, t1..t6, unclassified and
// counted_twice) summed over the analysed fields, and the shares, positive and score computed
// from those sums with the setup's signs and weights, as for one picture. Not sorted (stains
// measured without a colour-type setup), only the targets.
void FillSlideSummary(const std::vector<SlideField>& fields, const SortSetup& setup, SummaryRow& row,
                      bool sorted = true);

} // namespace tintara
