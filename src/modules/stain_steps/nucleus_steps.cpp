#include "core/base/module_file.h"
#include "core/stain/grey_reconstruction.h"
#include "core/stain/marker_watershed.h"
#include "core/stain/nucleus_segmentation.h"
#include "core/stain/stain_steps.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace tintara {

namespace {

// An image of ours seen by OpenCV, without a copy. OpenCV only reads an input through it.
cv::Mat matOf(const std::vector<float>& values, int width, int height)
{
    return cv::Mat(height, width, CV_32F, const_cast<float*>(values.data()));
}

// The disk of radius r: the offsets (x, y) with x^2 + y^2 <= r^2.
cv::Mat diskOf(double radius)
{
    const int extent = static_cast<int>(std::floor(radius));
    cv::Mat disk(2 * extent + 1, 2 * extent + 1, CV_8U);
    for (int y = -extent; y <= extent; ++y)
        for (int x = -extent; x <= extent; ++x)
            disk.at<uint8_t>(y + extent, x + extent) = x * x + y * y <= radius * radius ? 1 : 0;
    return disk;
}

// Fills the holes of a mask: background not joined to the picture's edge (through neighbours
// sharing a side) becomes foreground.
void fillHoles(cv::Mat& mask)
{
    cv::Mat background = mask == 0;
    cv::Mat parts;
    const int count = cv::connectedComponents(background, parts, 4, CV_32S);
    std::vector<uint8_t> outside(static_cast<size_t>(count), 0);
    const int w = mask.cols, h = mask.rows;
    for (int x = 0; x < w; ++x) {
        outside[static_cast<size_t>(parts.at<int32_t>(0, x))] = 1;
        outside[static_cast<size_t>(parts.at<int32_t>(h - 1, x))] = 1;
    }
    for (int y = 0; y < h; ++y) {
        outside[static_cast<size_t>(parts.at<int32_t>(y, 0))] = 1;
        outside[static_cast<size_t>(parts.at<int32_t>(y, w - 1))] = 1;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* m = mask.ptr<uint8_t>(y);
        const int32_t* p = parts.ptr<int32_t>(y);
        for (int x = 0; x < w; ++x)
            if (!m[x] && !outside[static_cast<size_t>(p[x])])
                m[x] = 1;
    }
}

// The markers: peaks of the distance to the background, at least `spacing` apart (in the larger of
// the two axis distances). A pixel is a candidate when no pixel of its own object within `spacing`
// lies higher; touching candidates form one plateau, one peak. Peaks are taken highest first (on a
// tie, in picture order), and one that lies closer than `spacing` to a marker already taken is left
// out. Every object gets at least one.
void findMarkers(const cv::Mat& distance, const cv::Mat& objects, int spacing, std::vector<int32_t>& markers)
{
    const int w = distance.cols, h = distance.rows;
    struct Candidate {
        float height;
        int index;
    };
    std::vector<Candidate> candidates;
    const int reach = spacing;
    for (int y = 0; y < h; ++y) {
        const float* d = distance.ptr<float>(y);
        const int32_t* o = objects.ptr<int32_t>(y);
        for (int x = 0; x < w; ++x) {
            if (o[x] == 0 || d[x] <= 0)
                continue;
            bool peak = true;
            for (int yy = std::max(0, y - reach); peak && yy <= std::min(h - 1, y + reach); ++yy) {
                const float* dd = distance.ptr<float>(yy);
                const int32_t* oo = objects.ptr<int32_t>(yy);
                for (int xx = std::max(0, x - reach); xx <= std::min(w - 1, x + reach); ++xx)
                    if (oo[xx] == o[x] && dd[xx] > d[x]) {
                        peak = false;
                        break;
                    }
            }
            if (peak)
                candidates.push_back({d[x], y * w + x});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.height > b.height; });
    // Candidates next to each other lie on one plateau (each is the highest in the other's
    // window): a plateau is one peak, however long, and becomes one marker.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> candidate(n, 0);
    for (const Candidate& c : candidates)
        candidate[static_cast<size_t>(c.index)] = 1;
    std::vector<int32_t> taken(n, 0);
    std::vector<int> plateau;
    int32_t next = 0;
    for (const Candidate& c : candidates) {
        if (!candidate[static_cast<size_t>(c.index)])
            continue; // part of a plateau already dealt with
        plateau.assign(1, c.index);
        candidate[static_cast<size_t>(c.index)] = 0;
        for (size_t k = 0; k < plateau.size(); ++k) {
            const int px = plateau[k] % w, py = plateau[k] / w;
            for (int yy = std::max(0, py - 1); yy <= std::min(h - 1, py + 1); ++yy)
                for (int xx = std::max(0, px - 1); xx <= std::min(w - 1, px + 1); ++xx) {
                    const size_t q = static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx);
                    if (candidate[q]) {
                        candidate[q] = 0;
                        plateau.push_back(static_cast<int>(q));
                    }
                }
        }
        const int32_t object = objects.at<int32_t>(c.index / w, c.index % w);
        bool tooClose = false;
        for (int p : plateau) {
            const int x = p % w, y = p / w;
            for (int yy = std::max(0, y - spacing + 1); !tooClose && yy <= std::min(h - 1, y + spacing - 1); ++yy)
                for (int xx = std::max(0, x - spacing + 1); xx <= std::min(w - 1, x + spacing - 1); ++xx)
                    if (taken[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)] == object) {
                        tooClose = true;
                        break;
                    }
            if (tooClose)
                break;
        }
        if (tooClose)
            continue;
        ++next;
        for (int p : plateau) {
            taken[static_cast<size_t>(p)] = object;
            markers[static_cast<size_t>(p)] = next;
        }
    }
}

// OpenCV's image steps run on the calling thread only. The batch tool already analyses one picture
// per core; OpenCV's own pool on top would put several threads on each core, and would make the time
// of one picture depend on what else runs.
void useOneOpenCvThread()
{
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(1); });
}

void nucleusRelief(const std::vector<float>& hematoxylin, int width, int height, const NucleusSettings& pixels,
                   std::vector<float>& relief)
{
    useOneOpenCvThread();
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    relief.assign(hematoxylin.begin(), hematoxylin.begin() + static_cast<ptrdiff_t>(n));
    if (n == 0)
        return;
    if (pixels.backgroundRadius >= 1) {
        // Opening by reconstruction: the erosion removes every structure the disk does not fit
        // into, the reconstruction brings back the rest whole (a plain opening would leave the
        // corners of broad stained structures behind, as slivers). What is left is the background.
        // Beyond the edge lies glass: a nucleus cut by the edge (of the picture, or of a slide's
        // field with its margin) is no background of its own, which the reconstruction would carry
        // on into the nuclei it touches.
        std::vector<float> background(n);
        cv::Mat eroded = matOf(background, width, height);
        cv::erode(matOf(hematoxylin, width, height), eroded, diskOf(pixels.backgroundRadius), cv::Point(-1, -1), 1,
                  cv::BORDER_CONSTANT, cv::Scalar(0));
        ReconstructByDilation(background, hematoxylin, width, height);
        for (size_t i = 0; i < n; ++i)
            relief[i] = hematoxylin[i] - background[i];
    }
    if (pixels.smoothing > 0) {
        cv::Mat image = matOf(relief, width, height);
        cv::GaussianBlur(image, image, cv::Size(0, 0), pixels.smoothing, pixels.smoothing, cv::BORDER_REPLICATE);
    }
}

// Pieces of one nucleus split apart by markers along its length are joined again: two touching
// regions become one when the ridge of the distance between them stands almost as high as the
// lower of their peaks (no neck between them: at least kNeck of its height, or less than a pixel
// below it) and they are stained
// alike (their mean nucleus stain within kIntensityTolerance of the larger, their share of the
// scored stain within kColourTolerance), and together they are no larger than a nucleus may be.
// Touching nuclei meet at a neck, or differ in their stain, and stay apart; an elongated nucleus
// cut across is whole again. Joined pairs are taken best first, and the joining goes on until no
// pair is left to join.
constexpr float kNeck = 0.8f;
// A dip of the distance of up to a pixel is the grain of the outline, no neck: on a thin nucleus
// it is more than a fifth of the peak.
constexpr float kGrainDip = 1.0f;
constexpr double kIntensityTolerance = 0.15;
constexpr double kColourTolerance = 0.06;

void joinPieces(std::vector<int32_t>& regions, const cv::Mat& distance, const std::vector<float>& channel,
                const std::vector<float>& marker, int width, int height, double maxArea)
{
    const int32_t count = *std::max_element(regions.begin(), regions.end());
    if (count < 2)
        return;
    struct Group {
        double area = 0, channel = 0, marker = 0;
        float peak = 0;
        size_t first = SIZE_MAX; // the group's first pixel in picture order
    };
    std::vector<Group> groups(static_cast<size_t>(count) + 1);
    // The highest distance on the boundary between each two touching regions (of the two pixels
    // that meet there, the lower), keyed by the pair.
    std::unordered_map<uint64_t, float> ridges;
    auto key = [](int32_t a, int32_t b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
               static_cast<uint32_t>(std::max(a, b));
    };
    auto meet = [&](int32_t a, int32_t b, float da, float db) {
        if (a == b || a == 0 || b == 0)
            return;
        float& ridge = ridges[key(a, b)];
        ridge = std::max(ridge, std::min(da, db));
    };
    for (int y = 0; y < height; ++y) {
        const float* d = distance.ptr<float>(y);
        const float* below = y + 1 < height ? distance.ptr<float>(y + 1) : nullptr;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const size_t i = row + static_cast<size_t>(x);
            const int32_t r = regions[i];
            if (r == 0)
                continue;
            Group& g = groups[static_cast<size_t>(r)];
            g.first = std::min(g.first, i);
            ++g.area;
            g.channel += channel[i];
            if (!marker.empty())
                g.marker += std::max(marker[i], 0.0f);
            g.peak = std::max(g.peak, d[x]);
            if (x + 1 < width)
                meet(r, regions[i + 1], d[x], d[x + 1]);
            if (below)
                meet(r, regions[i + static_cast<size_t>(width)], d[x], below[x]);
        }
    }
    std::vector<int32_t> parent(static_cast<size_t>(count) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int32_t a) {
        while (parent[static_cast<size_t>(a)] != a)
            a = parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
        return a;
    };
    auto alike = [&](const Group& a, const Group& b) {
        const double ca = a.channel / a.area, cb = b.channel / b.area;
        if (std::fabs(ca - cb) > kIntensityTolerance * std::max(ca, cb))
            return false;
        if (marker.empty())
            return true;
        const double ma = a.marker / a.area, mb = b.marker / b.area;
        const double sa = ca + ma > 0 ? ma / (ca + ma) : 0, sb = cb + mb > 0 ? mb / (cb + mb) : 0;
        return std::fabs(sa - sb) <= kColourTolerance;
    };
    struct Join {
        float standing;      // the ridge over the lower peak
        size_t first, second; // the pair's first pixels, the earlier first
        int32_t a, b;
    };
    for (;;) {
        std::unordered_map<uint64_t, float> between;
        for (const auto& [pair, ridge] : ridges) {
            const int32_t a = find(static_cast<int32_t>(pair >> 32)), b = find(static_cast<int32_t>(pair & 0xffffffffu));
            if (a == b)
                continue;
            float& r = between[key(a, b)];
            r = std::max(r, ridge);
        }
        std::vector<Join> joins;
        for (const auto& [pair, ridge] : between) {
            const int32_t a = static_cast<int32_t>(pair >> 32), b = static_cast<int32_t>(pair & 0xffffffffu);
            const Group& ga = groups[static_cast<size_t>(a)];
            const Group& gb = groups[static_cast<size_t>(b)];
            const float lower = std::min(ga.peak, gb.peak);
            const bool noNeck = ridge >= kNeck * lower || lower - ridge <= kGrainDip;
            if (lower <= 0 || !noNeck || ga.area + gb.area > maxArea || !alike(ga, gb))
                continue;
            joins.push_back({ridge / lower, std::min(ga.first, gb.first), std::max(ga.first, gb.first), a, b});
        }
        if (joins.empty())
            break;
        // Best first; among equals by place in the picture, never by the regions' numbers, which
        // depend on where the picture (or a slide's field) begins.
        std::sort(joins.begin(), joins.end(), [](const Join& p, const Join& q) {
            return p.standing != q.standing ? p.standing > q.standing
                                            : (p.first != q.first ? p.first < q.first : p.second < q.second);
        });
        std::vector<uint8_t> used(static_cast<size_t>(count) + 1, 0);
        for (const Join& j : joins) {
            if (used[static_cast<size_t>(j.a)] || used[static_cast<size_t>(j.b)])
                continue;
            used[static_cast<size_t>(j.a)] = used[static_cast<size_t>(j.b)] = 1;
            Group& ga = groups[static_cast<size_t>(j.a)];
            const Group& gb = groups[static_cast<size_t>(j.b)];
            ga.area += gb.area;
            ga.channel += gb.channel;
            ga.marker += gb.marker;
            ga.peak = std::max(ga.peak, gb.peak);
            ga.first = std::min(ga.first, gb.first);
            parent[static_cast<size_t>(j.b)] = j.a;
        }
    }
    for (int32_t& r : regions)
        if (r != 0)
            r = find(r);
}

void labelNuclei(const std::vector<float>& relief, const std::vector<float>& channel, const std::vector<float>& marker,
                 int width, int height, double threshold, const NucleusSettings& pixels, NucleusLabels& nuclei)
{
    useOneOpenCvThread();
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    nuclei.width = width;
    nuclei.height = height;
    nuclei.labels.assign(n, 0);
    nuclei.count = 0;
    if (n == 0)
        return;

    cv::Mat mask(height, width, CV_8U);
    const float cut = static_cast<float>(threshold);
    for (int y = 0; y < height; ++y) {
        const float* r = relief.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x)
            m[x] = r[x] >= cut ? 1 : 0;
    }
    fillHoles(mask);

    cv::Mat distance;
    cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    cv::Mat objects;
    cv::connectedComponents(mask, objects, 4, CV_32S);

    std::vector<int32_t> regions(n, 0);
    findMarkers(distance, objects, std::max(1, static_cast<int>(std::lround(pixels.markerDistance))), regions);
    std::vector<float> depth(n);
    std::vector<uint8_t> inside(n);
    for (int y = 0; y < height; ++y) {
        const float* d = distance.ptr<float>(y);
        const uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            depth[i] = -d[x];
            inside[i] = m[x];
        }
    }
    FloodFromMarkers(depth, inside, regions, width, height);
    joinPieces(regions, distance, channel, marker, width, height, pixels.maxArea);

    // Area, centre and mean nucleus stain of each region; the ones kept are numbered by their centres.
    const int32_t regionCount = *std::max_element(regions.begin(), regions.end());
    struct Region {
        int64_t area = 0;
        double sumX = 0, sumY = 0, stain = 0;
    };
    std::vector<Region> stats(static_cast<size_t>(regionCount) + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (regions[i] == 0)
                continue;
            Region& r = stats[static_cast<size_t>(regions[i])];
            ++r.area;
            r.sumX += x;
            r.sumY += y;
            r.stain += channel[i];
        }
    std::vector<int32_t> kept;
    for (int32_t k = 1; k <= regionCount; ++k) {
        const Region& r = stats[static_cast<size_t>(k)];
        if (r.area == 0)
            continue;
        const double area = static_cast<double>(r.area);
        if (area < pixels.minArea || area > pixels.maxArea || r.stain / area < pixels.minHematoxylin)
            continue;
        kept.push_back(k);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) {
        const Region& ra = stats[static_cast<size_t>(a)];
        const Region& rb = stats[static_cast<size_t>(b)];
        const double ya = ra.sumY / static_cast<double>(ra.area), yb = rb.sumY / static_cast<double>(rb.area);
        if (ya != yb)
            return ya < yb;
        return ra.sumX / static_cast<double>(ra.area) < rb.sumX / static_cast<double>(rb.area);
    });
    std::vector<int32_t> number(static_cast<size_t>(regionCount) + 1, 0);
    for (size_t k = 0; k < kept.size(); ++k)
        number[static_cast<size_t>(kept[k])] = static_cast<int32_t>(k + 1);
    for (size_t i = 0; i < n; ++i)
        nuclei.labels[i] = number[static_cast<size_t>(regions[i])];
    nuclei.count = static_cast<int>(kept.size());
}

void growCells(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells)
{
    useOneOpenCvThread();
    cells = nuclei.labels;
    const int w = nuclei.width, h = nuclei.height;
    if (nuclei.count == 0 || growth <= 0 || w <= 0 || h <= 0)
        return;
    // The distance of every pixel to the nearest nucleus pixel, with that pixel's own label, which
    // gives its nucleus and its place. OpenCV finds the nearest pixel by a chamfer mask; the
    // distance to it is then measured exactly.
    cv::Mat outside(h, w, CV_8U);
    for (int y = 0; y < h; ++y) {
        uint8_t* o = outside.ptr<uint8_t>(y);
        const int32_t* l = nuclei.labels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x)
            o[x] = l[x] == 0 ? 1 : 0;
    }
    cv::Mat distance, nearest;
    cv::distanceTransform(outside, distance, nearest, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    struct Source {
        int32_t nucleus = 0;
        int x = 0, y = 0;
    };
    std::vector<Source> sources;
    for (int y = 0; y < h; ++y) {
        const int32_t* l = nuclei.labels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const int32_t* s = nearest.ptr<int32_t>(y);
        for (int x = 0; x < w; ++x)
            if (l[x] != 0) {
                const size_t k = static_cast<size_t>(s[x]);
                if (k >= sources.size())
                    sources.resize(k + 1);
                sources[k] = {l[x], x, y};
            }
    }
    const double reach = growth * growth;
    for (int y = 0; y < h; ++y) {
        int32_t* c = cells.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const int32_t* s = nearest.ptr<int32_t>(y);
        const float* d = distance.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            if (c[x] != 0 || d[x] > growth * 1.05 + 2) // the chamfer distance errs by a few percent
                continue;
            const size_t k = static_cast<size_t>(s[x]);
            if (k >= sources.size() || sources[k].nucleus == 0)
                continue;
            const double dx = x - sources[k].x, dy = y - sources[k].y;
            if (dx * dx + dy * dy <= reach)
                c[x] = sources[k].nucleus;
        }
    }
}

} // namespace

} // namespace tintara

// The version of the program this module belongs to, read from the file before it is loaded.
TINTARA_MODULE_VERSION_NOTE(TINTARA_VERSION_MAJOR, TINTARA_VERSION_MINOR, TINTARA_VERSION_PATCH)

extern "C" __attribute__((visibility("default"))) const tintara::StainStepCalls* tintara_stain_steps()
{
    static const tintara::StainStepCalls calls = [] {
        tintara::StainStepCalls table;
        table.version = tintara::kStainStepsVersion;
        table.nucleusRelief = tintara::nucleusRelief;
        table.labelNuclei = tintara::labelNuclei;
        table.growCells = tintara::growCells;
        std::snprintf(table.programVersion, sizeof table.programVersion, "%d.%d.%d", TINTARA_VERSION_MAJOR,
                      TINTARA_VERSION_MINOR, TINTARA_VERSION_PATCH);
        return table;
    }();
    return &calls;
}
