#include "core/scores/marker_presets.h"

#include <charconv>
#include <cmath>

namespace tintara {

namespace {

const std::vector<MarkerPreset>& presets()
{
    static const std::vector<MarkerPreset> all = [] {
        MarkerPreset generic;
        generic.name = "generic";
        generic.title = "Positive nuclei";

        // The cut-offs a Ki-67 index is read against: 5 % and 30 % (the International Ki67 in
        // Breast Cancer Working Group's prognostic bands, 2021) and 20 % (the threshold of adjuvant
        // CDK4/6 treatment); 500 nuclei is that group's least count for a global index (2011).
        MarkerPreset ki67;
        ki67.marker = Marker::Ki67;
        ki67.name = "ki67";
        ki67.title = "Ki-67";
        ki67.kind = ScoreCardKind::Proliferation;
        ki67.cutoffs = {5, 20, 30};
        ki67.minimumCount = 500;
        ki67.hotSpot = true;

        // ASCO/CAP 2020: "negative if < 1% or 0%", positive from 1 %, and "ER Low Positive" for
        // 1 % to 10 %: 1.0 % and 10.0 % are both low positive.
        MarkerPreset er;
        er.marker = Marker::Er;
        er.name = "er";
        er.title = "ER";
        er.kind = ScoreCardKind::HormoneReceptor;
        er.cutoffs = {1, 10};
        er.categories = {{1, false, "negative"}, {10, true, "low positive"},
                         {std::numeric_limits<double>::infinity(), false, "positive"}};

        // PR is reported in the same three bands: a share of 1 % to 10 % is named low positive for
        // it too, as most laboratories note a low PR beside ER's.
        MarkerPreset pr = er;
        pr.marker = Marker::Pr;
        pr.name = "pr";
        pr.title = "PR";

        // ASCO/CAP 2018 with the 2023 wording of HER2-low and ultralow: every decision is whether
        // more than 10 % of the cells stain so.
        MarkerPreset her2;
        her2.marker = Marker::Her2;
        her2.name = "her2";
        her2.title = "HER2";
        her2.kind = ScoreCardKind::MembraneClasses;
        her2.cutoffs = {10};

        // The tumour proportion score and its bands as the PD-L1 22C3 reading of non-small-cell
        // lung cancer gives them.
        MarkerPreset pdl1;
        pdl1.marker = Marker::Pdl1;
        pdl1.name = "pdl1";
        pdl1.title = "PD-L1";
        pdl1.kind = ScoreCardKind::TumourProportion;
        pdl1.cutoffs = {1, 50};
        pdl1.categories = {{1, false, "<1%"}, {50, false, "1-49%"},
                           {std::numeric_limits<double>::infinity(), false, ">=50%"}};
        return std::vector<MarkerPreset>{generic, ki67, er, pr, her2, pdl1};
    }();
    return all;
}

} // namespace

bool ScoresMembranes(ScoreCardKind kind)
{
    return kind == ScoreCardKind::MembraneClasses || kind == ScoreCardKind::TumourProportion;
}

const std::vector<std::string>& MarkerNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const MarkerPreset& p : presets())
            n.push_back(p.name);
        return n;
    }();
    return names;
}

std::optional<MarkerPreset> MarkerPresetOfName(std::string_view name)
{
    for (const MarkerPreset& p : presets())
        if (p.name == name)
            return p;
    return std::nullopt;
}

const MarkerPreset& MarkerPresetOf(Marker marker)
{
    for (const MarkerPreset& p : presets())
        if (p.marker == marker)
            return p;
    return presets().front();
}

std::string CategoryOf(long long positives, long long count, const std::vector<CategoryBand>& bands)
{
    if (count <= 0 || bands.empty())
        return "";
    // Counts stay far below 2^53, so both products are exact.
    const double share = 100.0 * static_cast<double>(positives);
    for (const CategoryBand& band : bands) {
        const double bound = band.upTo * static_cast<double>(count);
        if (share < bound || (band.inclusive && share == bound))
            return band.name;
    }
    return bands.back().name;
}

bool ParseCutoffs(std::string_view text, std::vector<double>& cutoffs, std::string& error)
{
    cutoffs.clear();
    if (text.empty() || text == "none")
        return true;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        std::string_view item = text.substr(start, comma - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size() || !std::isfinite(value)) {
            error = "The cut-off \"" + std::string(item) + "\" is not a number (cut-offs are percentages: 5,20,30).";
            return false;
        }
        if (!(value > 0 && value < 100)) {
            error = "A cut-off must lie above 0 % and below 100 %, not " + std::string(item) + ".";
            return false;
        }
        if (!cutoffs.empty() && !(value > cutoffs.back())) {
            error = "The cut-offs must rise: " + std::string(text) + ".";
            return false;
        }
        cutoffs.push_back(value);
        start = comma + 1;
    }
    return true;
}

} // namespace tintara
