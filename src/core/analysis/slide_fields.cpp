#include "core/analysis/slide_fields.h"

#include "core/base/numbers.h"
#include "core/colour/calculation_result.h"
#include "core/stain/stain_tables.h"

#include <algorithm>
#include <cmath>

namespace tintara {

std::vector<SlideField> CutIntoFields(int64_t width, int64_t height, int fieldWidth, int fieldHeight, int level)
{
    std::vector<SlideField> fields;
    if (width <= 0 || height <= 0 || fieldWidth <= 0 || fieldHeight <= 0)
        return fields;
    for (int64_t y = 0; y < height; y += fieldHeight)
        for (int64_t x = 0; x < width; x += fieldWidth) {
            SlideField f;
            f.x = x;
            f.y = y;
            f.width = static_cast<int>(std::min<int64_t>(fieldWidth, width - x));
            f.height = static_cast<int>(std::min<int64_t>(fieldHeight, height - y));
            f.level = level;
            fields.push_back(f);
        }
    return fields;
}

int NearestMppLevel(double micronsAtFull, const std::vector<double>& downsamples, double wanted)
{
    if (!(micronsAtFull > 0))
        return -1;
    int best = -1;
    double bestDistance = 0;
    for (size_t k = 0; k < downsamples.size(); ++k) {
        const double distance = std::abs(micronsAtFull * downsamples[k] - wanted);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(k);
            bestDistance = distance;
        }
    }
    return best;
}

std::string FieldsCsv(const std::vector<SlideField>& fields)
{
    // The stain figures of each field (the summary's, without the set and compartment, which are
    // the slide's) follow when stains were measured.
    const bool stains = std::any_of(fields.begin(), fields.end(), [](const SlideField& f) {
        return !f.numbers.stain.empty();
    });
    const std::vector<std::string>& stainColumns = SummaryStainColumns();
    // The scale the detection worked at follows when targets were detected.
    const bool detected = std::any_of(fields.begin(), fields.end(), [](const SlideField& f) {
        return f.detectionScale > 0;
    });
    std::string text = "x,y,width,height,level,targets,t1,t2,t3,t4,t5,t6,unclassified,counted_twice,p1,p2,p3,p4,p5,"
                       "p6,positive,score,skipped";
    if (stains)
        for (size_t k = 2; k < stainColumns.size(); ++k)
            text += "," + stainColumns[k];
    if (detected)
        text += ",detection_scale";
    text += "\n";
    for (const SlideField& f : fields) {
        const SummaryRow& n = f.numbers;
        text += std::to_string(f.x) + "," + std::to_string(f.y) + "," + std::to_string(f.width) + "," +
                std::to_string(f.height) + "," + std::to_string(f.level) + "," + CountCellText(n.targets);
        for (const CountCell& c : n.counts)
            text += "," + CountCellText(c);
        text += "," + n.countedTwice;
        for (const std::string& p : n.percentages)
            text += "," + p;
        text += "," + n.positive + "," + n.score + "," + (f.skipped ? "1" : "0");
        if (stains)
            for (size_t k = 2; k < stainColumns.size(); ++k)
                text += "," + (k < n.stain.size() ? n.stain[k] : std::string());
        if (detected)
            text += "," + (f.detectionScale > 0 ? formatSingle(f.detectionScale) : std::string());
        text += "\n";
    }
    return text;
}

void FillSlideSummary(const std::vector<SlideField>& fields, const SortSetup& setup, SummaryRow& row, bool sorted)
{
    long long targets = 0, classified = 0, unclassified = 0;
    std::array<long long, 6> counts{};
    std::array<bool, 6> shown{}; // a type whose count no field shows is not shown for the slide
    for (const SlideField& f : fields) {
        if (f.skipped)
            continue;
        targets += f.numbers.targets.value_or(0);
        unclassified += f.numbers.counts[6].value_or(0);
        for (size_t i = 0; i < 6; ++i) {
            counts[i] += f.numbers.counts[i].value_or(0);
            shown[i] = shown[i] || f.numbers.counts[i].has_value();
        }
    }
    // Stains measured without a colour-type setup sort nothing: the slide's colour-type columns
    // stay empty, as each field's do.
    if (!sorted) {
        row.targets = targets;
        return;
    }
    // With no field analysed, or none with a target, no field shows a count; the slide's row then
    // shows 0 for every type, as a picture without targets does, so each number column holds one.
    if (std::none_of(shown.begin(), shown.end(), [](bool s) { return s; }))
        shown.fill(true);
    ResultInput in;
    for (size_t i = 0; i < 6; ++i) {
        in.counts[i] = counts[i];
        in.shown[i] = shown[i];
        classified += counts[i];
        in.signs[i] = setup.signs[i];
        in.weights[i] = setup.weights[i];
    }
    // As the calculation marks it: the targets counted more than once (negative) or not at all.
    in.unclassified = unclassified;
    in.difference = targets - unclassified - classified;
    in.classified = classified;
    in.allTargets = targets;
    FillSummaryNumbers(CountNumbersOf(in, ComputeResult(in)), row);
}

} // namespace tintara
