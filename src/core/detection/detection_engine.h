#pragma once
// Object detection: the picture is sampled on a grid of spacing `step`, matching grid points
// are gathered into groups of neighbours, groups are merged, filtered by size, too large ones
// are eroded and split, and every accepted group gives its centre as a result.
//
// This class holds the run's flow, flags, results and markers. How groups are kept is left to
// the two subclasses: TextGroupDetection keeps every group as a text of point texts and
// searches it, which is slow but defines the results; GridGroupDetection keeps points in a grid
// of owners and gives the same results quickly.
#include "core/picture/pixel_source.h"
#include "core/detection/detection_host.h"
#include "core/detection/detection_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tintara {

struct DetectionPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DetectionPoint&) const = default;
};

// "x;y"
std::string PointText(int x, int y);

// Which sample positions of a scan with spacing `step` have a pixel in the colour range lo..hi:
// the positions x = 1 + k step, y = 1 + j step of the picture and one step beyond each side
// (k, j from -1), as the scan asks for them. It reads the picture once, row by row, and keeps a
// bit per position column by column, the order the scan asks in; asking the picture for each
// position as the scan goes reads it down the columns, across rows of memory.
class ScanRangeMap {
public:
    ScanRangeMap(const PixelSource& picture, int step, ColorValue lo, ColorValue hi);
    // x and y on the sample positions above.
    bool InRange(int x, int y) const
    {
        const size_t k = static_cast<size_t>((x - 1) / step_ + 1), j = static_cast<size_t>((y - 1) / step_ + 1);
        return (bits_[k * wordsPerColumn_ + j / 64] >> (j % 64)) & 1;
    }

private:
    int step_;
    size_t wordsPerColumn_;
    std::vector<uint64_t> bits_;
};

class ObjectDetection {
public:
    ObjectDetection(const PixelSource& picture, DetectionHost& host) : picture_(picture), host_(host) {}
    virtual ~ObjectDetection() = default;

    DetectionSettings settings;

    // Checks the radii, then runs DetectObjects over the etalon range and re-enables the
    // window's commands. Does nothing while another operation runs.
    void StartDetection();
    // Scan (when the group list is empty), merge, filter and split.
    void DetectObjects(ColorValue lo, ColorValue hi);
    // Removes the markers and the results; leaves the group list alone.
    void ClearDetection();

    // Set by the window's stop button and Esc key; seen at the next check for stop.
    void RequestStop() { stop_ = true; }
    void RequestEsc() { esc_ = true; }
    bool Busy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // Object centres in the order found (result i + 1 is element i).
    const std::vector<DetectionPoint>& Results() const { return results_; }
    int MarkerCount() const { return markerCount_; }

    // The group list holds nothing but its index 0.
    virtual bool GroupListEmpty() const = 0;
    virtual void EmptyGroupList() = 0;
    // The group list as texts, index 0 included; and loading one (grid points only).
    virtual std::vector<std::string> GroupTexts() const = 0;
    virtual void LoadGroupTexts(const std::vector<std::string>& texts) = 0;

    // The run's steps, public so that they can be driven one at a time.
    virtual long CountNearbyGroups(int x) = 0;
    virtual void AddScanPoint(int x, int y) = 0;
    virtual bool MergeGroupList() = 0;
    virtual void FilterAndSplitGroups(bool drawMarkers) = 0;

protected:
    int Step() const { return settings.step; }
    int CountMin() const { return settings.count0 < settings.count1 ? settings.count0 : settings.count1; }
    int CountMax() const { return settings.count0 < settings.count1 ? settings.count1 : settings.count0; }
    bool Debugging() const { return settings.debugging; }

    // Lets events run; true when Esc or the stop button was pressed.
    bool CheckForStop();
    // CheckForStop for the filter and split step, which on a stop redraws the picture and puts
    // the pointer back before giving up.
    bool SplitStopped();
    // When eroding a too large group leaves nothing, its points r .. last - r - 1 are kept,
    // where last is the index of its last point; this gives r.
    long SplitTrim(long last) const;
    bool StopFlag() const { return stop_; }
    void ClearStopFlag() { stop_ = false; }

    void ProgressZero();
    // One step of a merge pass: progress j / last * 100 and the main window's caption.
    void MergeProgress(int j, int last);
    // The end of a merge: caption, progress, stop flag and pointer back to rest.
    void EndMerge();

    // The centre of a group's points becomes the next result (and marker).
    void AcceptGroup(const std::vector<DetectionPoint>& points, bool drawMarkers);
    void PlaceResultMarker(int x, int y);
    // Called once before a scan, with the picture's size.
    virtual void BeginScan(int, int) {}

    const PixelSource& picture_;
    DetectionHost& host_;

private:
    bool esc_ = false;
    bool stop_ = false;
    bool busy_ = false;
    int markerCount_ = 0;
    std::vector<DetectionPoint> results_;
};

inline constexpr const char* kEqualRadiiNotice = "Please define MAX and MIN size edges and repeat action.";

} // namespace tintara
