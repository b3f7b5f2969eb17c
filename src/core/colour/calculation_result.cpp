/*
 * Turns the six type counts into percentages, a positive share and a weighted score, and renders
 * them as the two CR LF texts. MakeResultTexts computes them through ComputeResult, then writes
 * both texts to the temporary folder when the state asks for working files.
 */
#include "core/colour/calculation_result.h"

#include "core/colour/calculation.h"
#include "core/colour/score_setting.h"

#include "core/base/atomic_file.h"
#include "core/base/notices.h"


namespace tintara {

namespace {

constexpr const char* kEol = "\r\n";

// Only the exact one-character text "+" counts; " +" or "++" do not.
bool isPlus(const std::string& sign)
{
    return sign.size() == 1 && sign[0] == '+';
}

// With no temporary path set, the bare relative name is used.
std::string inTemp(const AppState& state, const char* name)
{
    return state.paths.TempPath.empty() ? std::string(name) : state.paths.TempPath + "/" + name;
}

} // namespace

ResultTexts ComputeResult(const ResultInput& in)
{
    ResultTexts out;
    std::array<long long, 6> c{};
    long long h = 0;
    for (size_t i = 0; i < 6; ++i) {
        c[i] = in.counts[i];
        h += c[i];
    }
    // With no counted targets, every percentage stays 0 rather than dividing by zero.
    if (h != 0) {
        // w is one percent of the total, so c[i] / w * 10 is tenths of a percent, rounded by
        // roundHalfEven and scaled back: counts 1 and 2 out of 3 give 333.33 → 333 → 33.3 and
        // 666.67 → 667 → 66.7.
        const double w = h / 100.0;
        for (size_t i = 0; i < 6; ++i)
            out.percentages[i] = static_cast<float>(roundHalfEven(c[i] / w * 10) / 10.0);
    }

    std::string& r = out.results;
    r += std::string(" T1\tT2\tT3\tT4\tT5\tT6") + kEol;
    r += "  ";
    for (size_t i = 0; i < 6; ++i)
        r += (i ? "\t" : "") + (in.shown[i] ? intText(in.counts[i]) : std::string());
    r += kEol;
    r += "  ";
    for (size_t i = 0; i < 6; ++i)
        r += (i ? "\t" : "") + formatSingle(out.percentages[i]) + "%";
    r += kEol;
    r += std::string("           ") + kEol;
    r += " Calculate :\t" + intText(in.classified) + "\t UnCalc.:\t      " +
         UnclassifiedCaption(in.unclassified, in.difference) + kEol;
    r += " T o t a l   : \t" + intText(in.allTargets) + kEol;

    // Only types signed exactly "+" add to the positive share, while every type adds its
    // percentage times ScoreWeight of its weight text to the score.
    float positive = 0;
    double score = 0;
    for (size_t i = 0; i < 6; ++i) {
        if (isPlus(in.signs[i]))
            positive += out.percentages[i];
        score += ScoreWeight(in.weights[i]) * out.percentages[i];
    }
    out.positive = positive;
    out.score = score;
    // The positive share goes through its text form first, as the single value it is.
    out.positiveShown = roundHalfEven(parseReal(formatSingle(positive)));
    out.scoreShown = roundHalfEven(score);
    out.histoscore = " Positive:\t" + intText(out.positiveShown) + "%" + kEol + " Score   :\t" +
                     intText(out.scoreShown) + kEol;
    return out;
}

ResultTexts MakeResultTexts(const ResultInput& in, const AppState& state)
{
    ResultTexts out = ComputeResult(in);
    // error holds the failure text for the report; because || stops at the first failure,
    // histosc.txt is not written when results.txt fails.
    std::string error;
    // The working folder is the program's own and goes with it: the files need replacing whole,
    // not forcing to the disk.
    if (state.WritesWorkingFiles &&
        (!writeFileAtomic(inTemp(state, kResultsFileName), out.results, &error, false) ||
         !writeFileAtomic(inTemp(state, kHistoscoreFileName), out.histoscore, &error, false)))
        ReportError(state.notices(), "frmCalculate", "BuildResult", kErrPathNotFound, error);
    return out;
}

} // namespace tintara
