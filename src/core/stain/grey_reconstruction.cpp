#include "core/stain/grey_reconstruction.h"

#include <algorithm>
#include <cstddef>
#include <deque>

namespace tintara {

void ReconstructByDilation(std::vector<float>& marker, const std::vector<float>& mask, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const ptrdiff_t w = width;
    float* f = marker.data();
    const float* g = mask.data();
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i)
        f[i] = std::min(f[i], g[i]);

    // Forward scan: each pixel takes the largest of itself and its neighbours already passed
    // (left, upper left, up, upper right), cut down to the mask.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t i = y * w + x;
            float v = f[i];
            if (x > 0)
                v = std::max(v, f[i - 1]);
            if (y > 0) {
                v = std::max(v, f[i - w]);
                if (x > 0)
                    v = std::max(v, f[i - w - 1]);
                if (x + 1 < width)
                    v = std::max(v, f[i - w + 1]);
            }
            f[i] = std::min(v, g[i]);
        }
    }
    // Backward scan the same way from the other side; a pixel from which a neighbour of this side
    // could still grow goes into the queue.
    std::deque<ptrdiff_t> queue;
    auto backwardNeighbours = [&](int x, int y, auto&& visit) {
        if (x + 1 < width)
            visit(y * w + x + 1);
        if (y + 1 < height) {
            visit((y + 1) * w + x);
            if (x + 1 < width)
                visit((y + 1) * w + x + 1);
            if (x > 0)
                visit((y + 1) * w + x - 1);
        }
    };
    for (int y = height - 1; y >= 0; --y) {
        for (int x = width - 1; x >= 0; --x) {
            const ptrdiff_t i = y * w + x;
            float v = f[i];
            backwardNeighbours(x, y, [&](ptrdiff_t q) { v = std::max(v, f[q]); });
            v = std::min(v, g[i]);
            f[i] = v;
            bool grows = false;
            backwardNeighbours(x, y, [&](ptrdiff_t q) { grows = grows || (f[q] < v && f[q] < g[q]); });
            if (grows)
                queue.push_back(i);
        }
    }
    // Propagation: whatever can still grow does, from the queue.
    while (!queue.empty()) {
        const ptrdiff_t p = queue.front();
        queue.pop_front();
        const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
        const float v = f[p];
        for (int dy = -1; dy <= 1; ++dy) {
            const int ny = y + dy;
            if (ny < 0 || ny >= height)
                continue;
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                if ((dx == 0 && dy == 0) || nx < 0 || nx >= width)
                    continue;
                const ptrdiff_t q = ny * w + nx;
                if (f[q] < v && g[q] != f[q]) {
                    f[q] = std::min(v, g[q]);
                    queue.push_back(q);
                }
            }
        }
    }
}

} // namespace tintara
