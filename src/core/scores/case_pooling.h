#pragma once
// The score card of a case from the cards of its fields (several pictures of one slide): the
// nuclei are pooled, so the case's share is all positives over all nuclei counted (a field of
// 50 nuclei weighs a tenth of one of 500, as it does under the microscope), never the mean of the
// fields' percentages; its interval, adequacy, category and intensity follow from the pooled
// counts. Its hot spot is its best field's (BetterHotSpot; the first of equals), named by field.
#include "core/scores/score_card.h"

#include <string>
#include <vector>

namespace tintara {

// fields and names in the same order. A case without fields gets a card with nothing counted and
// a note.
ScoreCard PoolCaseCards(const std::vector<ScoreCard>& fields, const std::vector<std::string>& names,
                        const ScoreCardSettings& settings);

// The columns of a case's row in cases.csv: case, fields (how many pictures it pools), the score
// card's columns (score_card.h), then hotspot_field (the picture its hot spot lies in).
const std::vector<std::string>& CaseColumns();
// The cells of that row, the case's name as it stands (the caller guards text cells as its
// tables do).
std::vector<std::string> CaseCells(const std::string& caseName, size_t fields, const ScoreCard& card);

} // namespace tintara
