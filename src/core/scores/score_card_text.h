#pragma once
// A score card in words, a line per figure, as the Calculate window and the annotated picture
// show it:
//   Ki-67 index 23.4 % (95 % CI 21.0–26.0 %), 1,204 nuclei counted — near the 20 % cut-off
//   Hot spot 31.2 % (95 % CI 27.3–35.4 %), 532 nuclei within 250 µm of (1204, 880) px, (301.0, 220.0) µm — adequate
//   ER 45.2 % of nuclei positive (95 % CI 41.8–48.6 %), 812 nuclei counted — adequate
//   ER positive, moderate intensity, Allred 7
//   HER2 2+, complete membranes in 23.4 % of cells (95 % CI 20.1–27.0 %), 1,204 cells counted — adequate
//   Membranes: none 60.0 %, incomplete faint 10.2 %, complete weak-to-moderate 23.4 %, complete intense 6.4 %
//   PD-L1 TPS 23.4 % (95 % CI 20.1–27.0 %), 1,204 cells counted — adequate
//   PD-L1 TPS 1-49%
// followed by the card's notes. Numbers are written the same in every locale: a point before the
// decimals and a comma between thousands.
#include "core/scores/score_card.h"

#include <string>
#include <vector>

namespace tintara {

std::vector<std::string> ScoreCardLines(const ScoreCard& card);

// The adequacy in words: "adequate", "fewer than 500 nuclei", "near the 20 % cut-off",
// "near the 5 % and 20 % cut-offs", "fewer than 500 nuclei, near the 20 % cut-off".
std::string AdequacyWords(const AdequacyJudgement& judgement, long long count);

// A count with a comma between thousands: 1,204.
std::string GroupedCount(long long n);

} // namespace tintara
