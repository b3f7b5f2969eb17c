#include "core/regions/mask_outlines.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintara {

int LabelMaskParts(const std::vector<uint8_t>& mask, int width, int height, bool inside, std::vector<int32_t>& labels,
                   std::vector<size_t>& sizes, std::vector<bool>& touchesEdge)
{
    const size_t w = static_cast<size_t>(std::max(width, 0)), h = static_cast<size_t>(std::max(height, 0));
    labels.assign(w * h, 0);
    sizes.clear();
    touchesEdge.clear();
    const auto member = [&](size_t i) { return (mask[i] != 0) == inside; };
    std::vector<size_t> stack;
    int32_t parts = 0;
    for (size_t start = 0; start < w * h; ++start) {
        if (labels[start] || !member(start))
            continue;
        ++parts;
        size_t size = 0;
        bool edge = false;
        labels[start] = parts;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            ++size;
            const size_t x = i % w, y = i / w;
            edge = edge || x == 0 || y == 0 || x + 1 == w || y + 1 == h;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (inside && dx != 0 && dy != 0))
                        continue;
                    if ((dx < 0 && x == 0) || (dy < 0 && y == 0) || (dx > 0 && x + 1 == w) || (dy > 0 && y + 1 == h))
                        continue;
                    const size_t j = (y + static_cast<size_t>(dy)) * w + x + static_cast<size_t>(dx);
                    if (!labels[j] && member(j)) {
                        labels[j] = parts;
                        stack.push_back(j);
                    }
                }
        }
        sizes.push_back(size);
        touchesEdge.push_back(edge);
    }
    return parts;
}

namespace {

// Directions along pixel edges; a right turn is the next one (y grows downwards).
enum Direction : int8_t { East = 0, South = 1, West = 2, North = 3, None = -1 };
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};

double signedArea(const RegionRing& ring)
{
    double twice = 0;
    for (size_t k = 0; k + 1 < ring.size(); ++k)
        twice += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
    return twice / 2;
}

// Whether (x, y) lies inside the ring (even-odd rule; a point on it may go either way).
bool insideRing(const RegionRing& ring, double x, double y)
{
    bool in = false;
    for (size_t k = 0; k + 1 < ring.size(); ++k) {
        const RegionPoint& a = ring[k];
        const RegionPoint& b = ring[k + 1];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

} // namespace

std::vector<RegionPolygon> MaskPolygons(const std::vector<uint8_t>& mask, int width, int height)
{
    std::vector<int32_t> labels;
    std::vector<size_t> sizes;
    std::vector<bool> edges;
    const int parts = LabelMaskParts(mask, width, height, true, labels, sizes, edges);
    if (parts == 0)
        return {};
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t cw = w + 1; // corners per row
    const auto inside = [&](long long x, long long y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[static_cast<size_t>(y) * w + static_cast<size_t>(x)] != 0;
    };
    // The edges between inside and outside, each leaving the inside on its right (outlines run
    // clockwise on the picture, holes the other way). A corner starts at most two of them, where
    // two parts (or one part and itself) touch at that corner only.
    std::vector<std::array<int8_t, 2>> from(cw * (h + 1), {None, None});
    const auto add = [&](size_t x, size_t y, Direction d) {
        auto& slot = from[y * cw + x];
        slot[slot[0] == None ? 0 : 1] = d;
    };
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            if (!mask[y * w + x])
                continue;
            const long long X = static_cast<long long>(x), Y = static_cast<long long>(y);
            if (!inside(X, Y - 1))
                add(x, y, East);
            if (!inside(X + 1, Y))
                add(x + 1, y, South);
            if (!inside(X, Y + 1))
                add(x + 1, y + 1, West);
            if (!inside(X - 1, Y))
                add(x, y + 1, North);
        }

    // Rings by part: the part is that of the pixel on the right of the ring's first edge.
    std::vector<std::vector<RegionRing>> rings(static_cast<size_t>(parts));
    for (size_t y = 0; y <= h; ++y)
        for (size_t x = 0; x <= w; ++x)
            while (from[y * cw + x][0] != None) {
                auto& first = from[y * cw + x];
                Direction d = static_cast<Direction>(first[0]);
                first[0] = first[1];
                first[1] = None;
                // The pixel on the right of the first edge.
                const size_t px = d == East || d == North ? x : x - 1;
                const size_t py = d == East || d == South ? y : y - 1;
                const int32_t part = labels[py * w + px];
                RegionRing ring{{static_cast<double>(x), static_cast<double>(y)}};
                const Direction start = d;
                const auto rank = [&](int8_t next) { // a right turn first, then straight on, then left
                    const int turn = (next - d + 4) % 4;
                    return turn == 1 ? 0 : turn == 0 ? 1 : 2;
                };
                size_t cx = x, cy = y;
                while (true) {
                    cx = static_cast<size_t>(static_cast<long long>(cx) + kStepX[d]);
                    cy = static_cast<size_t>(static_cast<long long>(cy) + kStepY[d]);
                    auto& slot = from[cy * cw + cx];
                    // Of two ways on, the right turn keeps parts that touch at a corner apart; back
                    // at the start, the first edge is one of the ways.
                    int pick = -1;
                    for (int k = 0; k < 2; ++k)
                        if (slot[k] != None && (pick < 0 || rank(slot[k]) < rank(slot[pick])))
                            pick = k;
                    if (cx == x && cy == y && (pick < 0 || rank(start) < rank(slot[pick])))
                        break;
                    if (pick < 0)
                        break; // cannot happen: every corner reached is left again
                    const Direction next = static_cast<Direction>(slot[pick]);
                    slot[pick] = slot[1 - pick];
                    slot[1] = None;
                    if (next != d)
                        ring.push_back({static_cast<double>(cx), static_cast<double>(cy)});
                    d = next;
                }
                ring.push_back(ring.front());
                // The start may lie in a straight run: its corner is then no corner.
                if (ring.size() > 3) {
                    const RegionPoint& a = ring[ring.size() - 2];
                    const RegionPoint& b = ring[0];
                    const RegionPoint& c = ring[1];
                    if ((b.x - a.x) * (c.y - b.y) == (b.y - a.y) * (c.x - b.x)) {
                        ring.erase(ring.begin());
                        ring.back() = ring.front();
                    }
                }
                rings[static_cast<size_t>(part - 1)].push_back(std::move(ring));
            }

    std::vector<RegionPolygon> polygons;
    for (std::vector<RegionRing>& partRings : rings) {
        std::vector<RegionPolygon> shells;
        std::vector<RegionRing> holes;
        for (RegionRing& ring : partRings)
            (signedArea(ring) > 0 ? shells.emplace_back().outline : holes.emplace_back()) = std::move(ring);
        for (RegionRing& hole : holes) {
            // A hole belongs to the shell around the middle of its first edge, nudged into the
            // hole's pixels (on the left of its edges).
            RegionPolygon* owner = &shells.front();
            if (shells.size() > 1) {
                const RegionPoint& a = hole[0];
                const RegionPoint& b = hole[1];
                const double len = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
                const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
                const double mx = a.x + dx * 0.5 + dy * 0.25, my = a.y + dy * 0.5 - dx * 0.25;
                for (RegionPolygon& shell : shells)
                    if (insideRing(shell.outline, mx, my)) {
                        owner = &shell;
                        break;
                    }
            }
            owner->holes.push_back(std::move(hole));
        }
        for (RegionPolygon& shell : shells)
            polygons.push_back(std::move(shell));
    }
    return polygons;
}

} // namespace tintara
