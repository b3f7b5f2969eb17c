#pragma once
// The progress lines of tintara-batch: which picture is started, how long the run has taken and
// how long the rest will take, and the closing count.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace tintara {

// A duration as a person reads it: "0.4 s", "12.0 s", "3 min 05 s", "2 h 07 min". Tenths only
// below a minute, where they still mean something; always with a point, whatever the locale.
std::string DurationText(int64_t milliseconds);

// "picture K of N: NAME (elapsed T, about R left)", without a newline. The time left is
// estimated from the pictures finished so far (finished of them, after elapsed milliseconds);
// before the first one finishes there is nothing to estimate from and only the elapsed time is
// given.
std::string ProgressLine(size_t k, size_t n, const std::string& name, int64_t elapsedMilliseconds, size_t finished);

// The same with the time left given (none: nothing to estimate from yet).
std::string ProgressLine(size_t k, size_t n, const std::string& name, int64_t elapsedMilliseconds,
                         std::optional<int64_t> leftMilliseconds);

// The pace of the pictures finished lately, for the time left: over a long run the pace of its
// start (a cold disk cache, a large table) says little about the rest.
class RecentPace {
public:
    // A picture finished at elapsed milliseconds into the run.
    void add(int64_t elapsedMilliseconds);
    // The time left for remaining pictures at elapsed milliseconds into the run, from the
    // pictures finished in about the last minute (at least the last kept ones); none before the
    // first one is finished.
    std::optional<int64_t> left(int64_t elapsedMilliseconds, size_t remaining) const;

private:
    std::deque<int64_t> finished_; // when the recent pictures finished
    size_t count_ = 0;             // pictures finished in all
};

// "fields D of N done: NAME (elapsed T, about R left)", without a newline: the progress through
// the fields of a whole slide, D of its N fields finished after elapsed milliseconds, the time
// left estimated from those D.
std::string FieldProgressLine(size_t done, size_t n, const std::string& name, int64_t elapsedMilliseconds);

// "N pictures analysed, M failed, in T", without a newline.
std::string ClosingLine(size_t analysed, size_t failed, int64_t elapsedMilliseconds);

} // namespace tintara
