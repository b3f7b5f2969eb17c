/*
 * Builds a case's score card by adding the tier counts of its field cards and scoring the sums.
 * For hot-spot presets, it also takes the best field's hot spot and names that field. CaseColumns
 * and CaseCells describe the same cases.csv row and must stay in the same order.
 */
#include "core/scores/case_pooling.h"

#include "core/base/numbers.h"

namespace tintara {

ScoreCard PoolCaseCards(const std::vector<ScoreCard>& fields, const std::vector<std::string>& names,
                        const ScoreCardSettings& settings)
{
    TierCounts pooled;
    for (const ScoreCard& field : fields)
        pooled += field.tiers;
    // Fields of 45/50 and 50/500 positives pool to 95/550, about 17 %, not the 50 % mean of their
    // percentages.
    ScoreCard card = ScoreCardOfCounts(pooled, settings);
    if (fields.empty()) {
        card.notes.insert(card.notes.begin(), "The case holds no picture.");
        return card;
    }
    if (!settings.preset.hotSpot)
        return card;
    const HotSpotCard* best = nullptr;
    size_t bestField = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        const std::optional<HotSpotCard>& h = fields[k].hotSpot;
        // BetterHotSpot is strict, so among equal fields the first one found is kept.
        if (h && h->spot.found && (!best || BetterHotSpot(h->spot, best->spot))) {
            best = &*h;
            bestField = k;
        }
    }
    if (!best)
        return card;
    card.hotSpot = *best;
    // An empty name is used when names is shorter than fields.
    card.hotSpot->field = bestField < names.size() ? names[bestField] : std::string();
    // The centre is in the best field's pixels, so its micrometres come from that field's size.
    card.micronsPerPixel = fields[bestField].micronsPerPixel;
    // BetterHotSpot ranks spots that reached the minimum first, so an unreached best means no
    // field reached it.
    if (!best->spot.reachedMinimum)
        card.notes.push_back("No field has a hot spot of " + intText(settings.preset.hotSpotMinCells) +
                             " nuclei; the one given holds the most, " + intText(best->spot.count) + ".");
    return card;
}

const std::vector<std::string>& CaseColumns()
{
    // Built once, on the first call.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> c{"case", "fields"};
        c.insert(c.end(), ScoreCardColumns().begin(), ScoreCardColumns().end());
        c.push_back("hotspot_field");
        return c;
    }();
    return columns;
}

std::vector<std::string> CaseCells(const std::string& caseName, size_t fields, const ScoreCard& card)
{
    std::vector<std::string> cells{caseName, intText(static_cast<long long>(fields))};
    const std::vector<std::string> scores = ScoreCardCells(card);
    cells.insert(cells.end(), scores.begin(), scores.end());
    cells.push_back(card.hotSpot ? card.hotSpot->field : std::string());
    return cells;
}

} // namespace tintara
