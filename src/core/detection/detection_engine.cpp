/*
 * Runs one detection over the picture and keeps its results and markers. A ScanRangeMap reads the
 * picture once. DetectObjects then walks the grid column by column and hands each matching
 * position to the subclass's AddScanPoint. The subclass then merges, filters and splits the
 * groups, and AcceptGroup turns each accepted group into a result centre. busy_ keeps
 * StartDetection and ClearDetection from re-entering. stop_ and esc_ are set from outside and seen
 * only when CheckForStop lets host events run.
 */
#include "core/detection/detection_engine.h"

#include "core/base/notices.h"

#include <algorithm>
#include <cmath>

namespace tintara {

namespace {
const std::string kCaption = "Tintara";
constexpr ColorValue kScanDot = rgbColor(0, 255, 0);
} // namespace

std::string PointText(int x, int y) { return std::to_string(x) + ";" + std::to_string(y); }

ScanRangeMap::ScanRangeMap(const PixelSource& picture, int step, ColorValue lo, ColorValue hi) : step_(step)
{
    // Position k (from -1, one step before the first) is kept at index k + 1, up to one step
    // past the last position on the picture.
    const int width = picture.width(), height = picture.height();
    // Grid positions plus one before and one after: width 10 with step 3 gives 9 / 3 + 1 + 2 = 6
    // columns, for x = -2, 1, 4, 7, 10, 13. An empty picture still gets 3.
    const size_t columns = static_cast<size_t>(width >= 1 ? (width - 1) / step + 3 : 3);
    const size_t rows = static_cast<size_t>(height >= 1 ? (height - 1) / step + 3 : 3);
    // Each column packs 64 rows per word, and column k starts at word k * wordsPerColumn_.
    wordsPerColumn_ = (rows + 63) / 64;
    bits_.assign(columns * wordsPerColumn_, 0);
    for (size_t j = 0; j < rows; ++j) {
        const int y = 1 + (static_cast<int>(j) - 1) * step;
        const size_t word = j / 64;
        const uint64_t bit = uint64_t{1} << (j % 64);
        // A row the picture holds packed is read where it lies, without a call per position.
        const std::uint32_t* packed = y >= 0 && y < height ? picture.packedRow(y) : nullptr;
        for (size_t k = 0; k < columns; ++k) {
            const int x = 1 + (static_cast<int>(k) - 1) * step;
            ColorValue v;
            if (packed && x >= 0 && x < width) {
                const std::uint32_t p = packed[x];
                // The packed pixel holds red in bits 16..23 and blue in the low byte, and rgbColor
                // rebuilds a ColorValue from them.
                v = rgbColor(static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255));
            } else {
                v = picture.pixel(x, y);
            }
            // The range compares whole ColorValues, not each channel on its own.
            if (lo <= v && v <= hi)
                bits_[k * wordsPerColumn_ + word] |= bit;
        }
    }
}

void ObjectDetection::StartDetection()
{
    if (busy_)
        return;
    // Equal radii give the notice before busy_ is set, so nothing is locked.
    if (settings.radius0 == settings.radius1) {
        host_.showNotice(kEqualRadiiNotice);
        return;
    }
    busy_ = true;
    // The etalons may be set in either order, and min and max make lo <= hi.
    DetectObjects(std::min(settings.etalon0, settings.etalon1), std::max(settings.etalon0, settings.etalon1));
    host_.enableCommandsAfterDetection();
    busy_ = false;
}

void ObjectDetection::DetectObjects(ColorValue lo, ColorValue hi)
{
    host_.setBusyPointer(true);
    esc_ = false;
    const int s = Step();
    bool stopped = false;
    // With groups already in the list, the scan is skipped and the run goes straight to the merge
    // of those groups.
    if (GroupListEmpty() && s >= 1) {
        ProgressZero();
        const int width = picture_.width(), height = picture_.height();
        BeginScan(width, height);
        const ScanRangeMap inRange(picture_, s, lo, hi);
        for (int x = 1; x <= width && !stopped; x += s) {
            for (int y = 1; y <= height; y += s) {
                if (CheckForStop()) {
                    host_.refreshPicture();
                    stopped = true;
                    break;
                }
                // Without reduction, the point itself is not tested. Instead it is the positions
                // one step left and right on its row, plus one diagonal on each side. These lie
                // off the picture at the edges, which is why the map holds one step beyond.
                const bool match = settings.reduction
                                       ? inRange.InRange(x, y)
                                       : inRange.InRange(x - s, y) && inRange.InRange(x - s, y - s) &&
                                             inRange.InRange(x + s, y) && inRange.InRange(x + s, y + s);
                if (match) {
                    AddScanPoint(x, y);
                    if (Debugging())
                        host_.drawDot(x, y, kScanDot);
                }
            }
            if (!stopped) {
                // For example, width 200 at x = 101 gives 50.5, and the text shows 50.
                const double value = static_cast<double>(x) / width * 100;
                host_.setProgressValue(value);
                host_.setProgressText(ProgressText(static_cast<long long>(std::floor(value))));
            }
        }
        if (!stopped) {
            host_.enableStopButton();
            ProgressZero();
            host_.setMainCaption(host_.mainWindowMinimised() ? kCaption + " - 0%" : kCaption);
        }
    }
    // MergeGroupList returns true when stopped, so filtering runs only after a full scan and
    // merge.
    if (!stopped && !MergeGroupList())
        FilterAndSplitGroups(true);
    host_.setMainCaption(kCaption);
    // stop_ is cleared here so the next run does not stop at once; esc_ is cleared when a run
    // starts.
    stop_ = false;
    host_.setBusyPointer(false);
    ProgressZero();
}

void ObjectDetection::ClearDetection()
{
    if (busy_)
        return;
    busy_ = true;
    if (markerCount_ > 0) {
        host_.removeMarkers();
        host_.refreshPicture();
    }
    markerCount_ = 0;
    results_.clear();
    host_.enableCommandsAfterClear();
    busy_ = false;
}

bool ObjectDetection::CheckForStop()
{
    host_.processEvents();
    return esc_ || stop_;
}

bool ObjectDetection::SplitStopped()
{
    if (!CheckForStop())
        return false;
    host_.refreshPicture();
    host_.setBusyPointer(false);
    return true;
}

long ObjectDetection::SplitTrim(long last) const
{
    // For example, last = 20 with CountMax 10 gives r = 5, keeping points 5..14. last = 21 gives
    // 5.5, which rounds to 6.
    return roundHalfEven((last - CountMax()) / 2.0);
}

void ObjectDetection::ProgressZero()
{
    host_.setProgressValue(0);
    host_.setProgressText(IdleProgressText());
}

void ObjectDetection::MergeProgress(int j, int last)
{
    // j counts down from last, so the progress falls from 100.
    const long long value = roundHalfEven(static_cast<double>(j) / last * 100);
    host_.setProgressValue(static_cast<double>(value));
    host_.setProgressText(ProgressText(value));
    host_.setMainCaption(host_.mainWindowMinimised() ? kCaption + " - " + std::to_string(value) + "%" : kCaption);
}

void ObjectDetection::EndMerge()
{
    host_.setMainCaption(kCaption);
    ProgressZero();
    stop_ = false;
    host_.setBusyPointer(false);
}

void ObjectDetection::AcceptGroup(const std::vector<DetectionPoint>& points, bool drawMarkers)
{
    // The centre is worked out in single precision, as the results have always been.
    float sumX = 0, sumY = 0;
    for (const DetectionPoint& p : points) {
        sumX += static_cast<float>(p.x);
        sumY += static_cast<float>(p.y);
    }
    const float n = static_cast<float>(points.size());
    const float cx = sumX / n, cy = sumY / n;
    const DetectionPoint centre{static_cast<int>(roundHalfEven(cx)), static_cast<int>(roundHalfEven(cy))};
    results_.push_back(centre);
    if (drawMarkers)
        PlaceResultMarker(centre.x, centre.y);
}

void ObjectDetection::PlaceResultMarker(int x, int y)
{
    // Markers are numbered from 1 by the count after the increment.
    ++markerCount_;
    host_.placeMarker(markerCount_, x, y);
}

} // namespace tintara
