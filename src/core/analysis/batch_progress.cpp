#include "core/analysis/batch_progress.h"

namespace tintara {

namespace {

std::string twoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The pace so far holds for what is still to come: elapsed / finished * (n - finished), without
// the overflow of multiplying first.
int64_t timeLeft(int64_t elapsedMilliseconds, size_t finished, size_t n)
{
    return elapsedMilliseconds / static_cast<int64_t>(finished) * static_cast<int64_t>(n - finished) +
           elapsedMilliseconds % static_cast<int64_t>(finished) * static_cast<int64_t>(n - finished) /
               static_cast<int64_t>(finished);
}

} // namespace

std::string DurationText(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // Rounded to the tenth below a minute and to the second above, so 59.96 s reads "1 min 00 s".
    const int64_t tenths = (milliseconds + 50) / 100;
    if (tenths < 600)
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    const int64_t seconds = (milliseconds + 500) / 1000;
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + twoDigits(seconds % 60) + " s";
    const int64_t minutes = (seconds + 30) / 60;
    return std::to_string(minutes / 60) + " h " + twoDigits(minutes % 60) + " min";
}

std::string ProgressLine(size_t k, size_t n, const std::string& name, int64_t elapsedMilliseconds, size_t finished)
{
    std::string line = "picture " + std::to_string(k) + " of " + std::to_string(n) + ": " + name + " (elapsed " +
                       DurationText(elapsedMilliseconds);
    // The pace so far, with every job's pictures counted, holds for the ones still to come.
    if (finished > 0 && finished <= n)
        line += ", about " + DurationText(timeLeft(elapsedMilliseconds, finished, n)) + " left";
    return line + ")";
}

std::string ProgressLine(size_t k, size_t n, const std::string& name, int64_t elapsedMilliseconds,
                         std::optional<int64_t> leftMilliseconds)
{
    std::string line = "picture " + std::to_string(k) + " of " + std::to_string(n) + ": " + name + " (elapsed " +
                       DurationText(elapsedMilliseconds);
    if (leftMilliseconds)
        line += ", about " + DurationText(*leftMilliseconds) + " left";
    return line + ")";
}

namespace {
// The window of the recent pace: the pictures of about the last minute, at least this many.
constexpr int64_t kPaceWindowMilliseconds = 60000;
constexpr size_t kPaceAtLeast = 20;
} // namespace

void RecentPace::add(int64_t elapsedMilliseconds)
{
    finished_.push_back(elapsedMilliseconds);
    ++count_;
    while (finished_.size() > kPaceAtLeast && finished_.front() < elapsedMilliseconds - kPaceWindowMilliseconds)
        finished_.pop_front();
}

std::optional<int64_t> RecentPace::left(int64_t elapsedMilliseconds, size_t remaining) const
{
    if (count_ == 0)
        return std::nullopt;
    // The window runs from the finish before its first picture (the start of the run while the
    // window still holds every picture) to now.
    const size_t pictures = finished_.size();
    const bool whole = pictures == count_;
    const int64_t since = whole ? 0 : finished_.front();
    const size_t counted = whole ? pictures : pictures - 1;
    if (counted == 0)
        return std::nullopt;
    return timeLeft(std::max<int64_t>(0, elapsedMilliseconds - since), counted, counted + remaining);
}

std::string FieldProgressLine(size_t done, size_t n, const std::string& name, int64_t elapsedMilliseconds)
{
    std::string line = "fields " + std::to_string(done) + " of " + std::to_string(n) + " done: " + name +
                       " (elapsed " + DurationText(elapsedMilliseconds);
    if (done > 0 && done <= n)
        line += ", about " + DurationText(timeLeft(elapsedMilliseconds, done, n)) + " left";
    return line + ")";
}

std::string ClosingLine(size_t analysed, size_t failed, int64_t elapsedMilliseconds)
{
    return std::to_string(analysed) + (analysed == 1 ? " picture" : " pictures") + " analysed, " +
           std::to_string(failed) + " failed, in " + DurationText(elapsedMilliseconds);
}

} // namespace tintara
