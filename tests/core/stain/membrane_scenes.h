#pragma once
// Pictures of membrane-stained tissue drawn by Beer-Lambert with known truth, for the membrane tests
// and the membrane bench: cells packed on a jittered hexagonal grid so that every cell shares its
// borders with its neighbours, each a round nucleus of hematoxylin in faint hematoxylin cytoplasm.
// A cell is the part of the picture nearer to its nucleus's edge than to any other nucleus's edge,
// which is what growing cells from nuclei finds. Each cell is given a class and, by it, an arc of
// membrane of a share of the turn around its nucleus and an OD; the arc is drawn in DAB as a line
// of two pixels on the border (one on each side), and since neighbours' membranes lie together
// there, a stretch of border is stained for both cells when either cell's arc covers it (at the
// larger OD). The truth of each cell is then read from the drawing before blur and noise: its
// completeness is the share of its border pixels on the line, its OD the median OD of the line
// along its border, its class what those give under the default settings.
// The stain amounts are blurred by a Gaussian (the optics' blur) before the colours are drawn,
// then noise is added.
#include "core/picture/pixel_buffer.h"
#include "core/stain/cell_membranes.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_measurement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace tintara::testing {

struct TrueCell {
    double x = 0, y = 0, radius = 0; // the nucleus
    MembraneClass given = MembraneClass::None; // the class its own arc was drawn for
    double arcOd = 0;    // of its own arc
    double arcFrom = 0;  // radians
    double arcShare = 0; // of the full turn its own arc covers
    // The truth, read from the drawing.
    double completeness = 0;
    double od = 0;
    MembraneClass membraneClass = MembraneClass::None;
};

struct MembraneSceneOptions {
    unsigned seed = 5;
    int width = 400, height = 400;
    double spacing = 24;  // between neighbouring nuclei
    double blur = 0;      // sigma of the Gaussian, pixels; 0 for none
    double noise = 2;     // sigma, grey levels
    // The share of cells of each class (none, incomplete faint, complete weak-to-moderate, complete
    // intense), drawn for patches of about `patch` cells alike (as tumours stain in fields), or the
    // classes in the cells' order when given.
    std::array<double, 4> classShares{0.25, 0.25, 0.25, 0.25};
    int patch = 6;
    std::vector<MembraneClass> classes;
    bool nuclearMarker = false; // DAB in every nucleus and on no membrane (an ER-like picture)
};

struct MembraneScene {
    PixelBuffer picture;
    std::vector<TrueCell> cells;
    int width = 0, height = 0;
    double spacing = 0;

    // A cell away from the picture's edge, whose border is whole in the picture.
    bool inner(const TrueCell& c) const
    {
        const double margin = spacing * 0.9;
        return c.x >= margin && c.y >= margin && c.x < width - margin && c.y < height - margin;
    }
};

inline const StainWhite kMembraneWhite{240, 238, 235};
inline constexpr double kMembraneCytoplasmHematoxylin = 0.04;
inline constexpr double kMembraneNucleusHematoxylin = 0.45;

inline void BlurPlane(std::vector<double>& plane, int width, int height, double sigma)
{
    if (sigma <= 0)
        return;
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel;
    double sum = 0;
    for (int k = -reach; k <= reach; ++k) {
        kernel.push_back(std::exp(-0.5 * k * k / (sigma * sigma)));
        sum += kernel.back();
    }
    for (double& k : kernel)
        k /= sum;
    std::vector<double> out(plane.size());
    auto at = [&](int x, int y) { return plane[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int k = -reach; k <= reach; ++k)
                v += kernel[static_cast<size_t>(k + reach)] * at(std::clamp(x + k, 0, width - 1), y);
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = v;
        }
    plane = out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int k = -reach; k <= reach; ++k)
                v += kernel[static_cast<size_t>(k + reach)] * at(x, std::clamp(y + k, 0, height - 1));
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = v;
        }
    plane = out;
}

inline MembraneScene MakeMembraneScene(const MembraneSceneOptions& options = {})
{
    constexpr double kPi = 3.14159265358979323846;
    MembraneScene scene;
    scene.width = options.width;
    scene.height = options.height;
    scene.spacing = options.spacing;
    const int w = options.width, h = options.height;
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double rowStep = options.spacing * std::sqrt(3.0) / 2;
    for (int j = 0; (j + 0.5) * rowStep < h; ++j)
        for (int i = 0; (i + 0.5) * options.spacing < w; ++i) {
            TrueCell c;
            c.x = (i + 0.5 + (j % 2 ? 0.5 : 0)) * options.spacing + (unit(rng) - 0.5) * 4;
            c.y = (j + 0.5) * rowStep + (unit(rng) - 0.5) * 4;
            c.radius = 4.5 + 1.5 * unit(rng);
            if (c.x < w && c.y < h)
                scene.cells.push_back(c);
        }
    // Classes: as given, or drawn by their shares for patches around seeds chosen among the cells.
    auto drawClass = [&]() {
        const double u = unit(rng);
        double edge = 0;
        for (int k = 0; k < 4; ++k) {
            edge += options.classShares[static_cast<size_t>(k)];
            if (u < edge)
                return static_cast<MembraneClass>(k);
        }
        return MembraneClass::CompleteIntense;
    };
    std::vector<std::pair<size_t, MembraneClass>> seeds;
    for (size_t k = 0; k < scene.cells.size(); ++k)
        if (unit(rng) * std::max(options.patch, 1) < 1)
            seeds.push_back({k, drawClass()});
    for (size_t k = 0; k < scene.cells.size(); ++k) {
        TrueCell& c = scene.cells[k];
        if (!options.classes.empty()) {
            c.given = options.classes[k % options.classes.size()];
        } else {
            double nearest = 1e18;
            for (const auto& [seed, given] : seeds) {
                const double d = std::hypot(scene.cells[seed].x - c.x, scene.cells[seed].y - c.y);
                if (d < nearest) {
                    nearest = d;
                    c.given = given;
                }
            }
        }
        c.arcFrom = 2 * kPi * unit(rng);
        switch (c.given) {
        case MembraneClass::None:
            break;
        case MembraneClass::IncompleteFaint:
            c.arcShare = 0.3 + 0.35 * unit(rng);
            c.arcOd = 0.2 + 0.1 * unit(rng);
            break;
        case MembraneClass::CompleteWeakModerate:
            c.arcShare = 1;
            c.arcOd = 0.3 + 0.15 * unit(rng);
            break;
        case MembraneClass::CompleteIntense:
            c.arcShare = 1;
            c.arcOd = 1.0 + 0.4 * unit(rng);
            break;
        }
        if (options.nuclearMarker)
            c.arcShare = 0;
    }

    // Which cell each pixel belongs to: the nearest nucleus edge, found among the cells binned by
    // the grid.
    const double bin = options.spacing;
    const int binsX = static_cast<int>(std::ceil(w / bin)) + 1, binsY = static_cast<int>(std::ceil(h / bin)) + 1;
    std::vector<std::vector<int>> bins(static_cast<size_t>(binsX) * static_cast<size_t>(binsY));
    for (size_t k = 0; k < scene.cells.size(); ++k) {
        const int bx = std::clamp(static_cast<int>(scene.cells[k].x / bin), 0, binsX - 1);
        const int by = std::clamp(static_cast<int>(scene.cells[k].y / bin), 0, binsY - 1);
        bins[static_cast<size_t>(by) * static_cast<size_t>(binsX) + static_cast<size_t>(bx)].push_back(static_cast<int>(k));
    }
    std::vector<int> owner(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    std::vector<double> hematoxylin(owner.size()), dab(owner.size(), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int bx = static_cast<int>(x / bin), by = static_cast<int>(y / bin);
            double best = 1e9;
            int nearest = -1;
            for (int j = std::max(by - 2, 0); j <= std::min(by + 2, binsY - 1); ++j)
                for (int i = std::max(bx - 2, 0); i <= std::min(bx + 2, binsX - 1); ++i)
                    for (int k : bins[static_cast<size_t>(j) * static_cast<size_t>(binsX) + static_cast<size_t>(i)]) {
                        const TrueCell& c = scene.cells[static_cast<size_t>(k)];
                        const double d = std::hypot(x - c.x, y - c.y) - c.radius;
                        if (d < best) {
                            best = d;
                            nearest = k;
                        }
                    }
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            owner[p] = nearest;
            const bool inNucleus = best <= 0;
            hematoxylin[p] = inNucleus ? kMembraneNucleusHematoxylin : kMembraneCytoplasmHematoxylin;
            if (inNucleus && options.nuclearMarker)
                dab[p] = 0.6;
        }
    // The line on the border: each pixel next to another cell is on it where its own cell's arc or
    // the neighbour's covers it.
    auto covers = [&](const TrueCell& c, int x, int y) {
        if (c.arcShare <= 0)
            return false;
        const double turn = std::fmod(std::atan2(y - c.y, x - c.x) - c.arcFrom + 4 * kPi, 2 * kPi);
        return turn < c.arcShare * 2 * kPi;
    };
    const int dx4[4] = {1, -1, 0, 0}, dy4[4] = {0, 0, 1, -1};
    std::vector<char> border(owner.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            const TrueCell& own = scene.cells[static_cast<size_t>(owner[p])];
            double line = covers(own, x, y) ? own.arcOd : 0;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx4[k], ny = y + dy4[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int other = owner[static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx)];
                if (other == owner[p])
                    continue;
                border[p] = 1;
                const TrueCell& next = scene.cells[static_cast<size_t>(other)];
                if (covers(next, x, y))
                    line = std::max(line, next.arcOd);
            }
            if (border[p])
                dab[p] = line;
        }
    // The truth of each cell from its border pixels.
    std::vector<std::vector<double>> along(scene.cells.size());
    for (size_t p = 0; p < owner.size(); ++p)
        if (border[p])
            along[static_cast<size_t>(owner[p])].push_back(dab[p]);
    for (size_t k = 0; k < scene.cells.size(); ++k) {
        TrueCell& c = scene.cells[k];
        std::vector<double> stained;
        for (double v : along[k])
            if (v > 0)
                stained.push_back(v);
        c.completeness = along[k].empty() ? 0 : static_cast<double>(stained.size()) / along[k].size();
        std::vector<double>& all = along[k];
        if (!all.empty()) {
            std::nth_element(all.begin(), all.begin() + static_cast<long>(all.size() / 2), all.end());
            c.od = all[all.size() / 2];
        }
        c.membraneClass = ClassOfMembrane({c.od, c.completeness, 36}, MembraneSettings{});
    }
    BlurPlane(hematoxylin, w, h, options.blur);
    BlurPlane(dab, w, h, options.blur);

    const StainSet set = DefaultStainSet();
    const StainVector hv = Normalised(set.stains[0].vector), dv = Normalised(set.stains[1].vector);
    std::normal_distribution<double> gauss(0.0, options.noise > 0 ? options.noise : 1.0);
    const double white[3] = {kMembraneWhite.red, kMembraneWhite.green, kMembraneWhite.blue};
    scene.picture.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            int channel[3];
            for (size_t k = 0; k < 3; ++k) {
                const double od = hematoxylin[p] * hv[k] + dab[p] * dv[k];
                const double value = white[k] * std::pow(10.0, -od) + (options.noise > 0 ? gauss(rng) : 0.0);
                channel[k] = static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
            scene.picture.SetPixel(x, y, rgbColor(channel[0], channel[1], channel[2]));
        }
    return scene;
}

// The measurement the membrane tests and bench make: cells grown far enough to meet their
// neighbours on the drawn grid, nuclei sizes in pixels.
inline StainSetup MembraneSceneSetup()
{
    StainSetup setup;
    setup.white = kMembraneWhite;
    setup.compartment = StainCompartment::Membrane;
    setup.nuclei = DefaultNucleusSettings(NucleusUnit::Pixels);
    setup.nuclei.cellGrowth = 14;
    setup.membrane.bandWidth = 2;
    return setup;
}

// The true cell each found nucleus stands for: the nearest centre within 4 pixels, or -1.
inline std::vector<int> TrueCellOfNuclei(const MembraneScene& scene, const std::vector<NucleusValues>& nuclei)
{
    std::vector<int> match;
    for (const NucleusValues& n : nuclei) {
        int best = -1;
        double nearest = 4;
        for (size_t k = 0; k < scene.cells.size(); ++k) {
            const double d = std::hypot(scene.cells[k].x - n.x, scene.cells[k].y - n.y);
            if (d <= nearest) {
                nearest = d;
                best = static_cast<int>(k);
            }
        }
        match.push_back(best);
    }
    return match;
}

// A naive membrane measure to compare with: each cell's own rim (its pixels next to another cell),
// walked in the same ten-degree sectors around the nucleus, a sector stained when its mean is at or
// above the threshold, whatever lies across the border. Element k - 1 for cell k of the labels.
inline std::vector<double> NaiveRimCompleteness(const NucleiMeasurement& m, const PictureView& picture, double positiveOd)
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kSectors = 36;
    StainPlanes planes;
    ComputeStainPlanes(picture, StainConverter(m.white, m.matrix), planes);
    const std::vector<float>& dab = planes.amount[static_cast<size_t>(m.matrix.scored)];
    const int w = m.labels.width, h = m.labels.height;
    const size_t n = m.nuclei.size();
    std::vector<std::array<double, kSectors>> sums(n), counts(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            const int32_t a = m.cells[p];
            if (a <= 0)
                continue;
            bool rim = false;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                    m.cells[static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx)] != a)
                    rim = true;
            }
            if (!rim)
                continue;
            const NucleusValues& v = m.nuclei[static_cast<size_t>(a - 1)];
            const int s = std::clamp(static_cast<int>((std::atan2(y - v.y, x - v.x) + kPi) * kSectors / (2 * kPi)), 0,
                                     kSectors - 1);
            sums[static_cast<size_t>(a - 1)][static_cast<size_t>(s)] += dab[p];
            counts[static_cast<size_t>(a - 1)][static_cast<size_t>(s)] += 1;
        }
    std::vector<double> completeness(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        int reached = 0, stained = 0;
        for (int s = 0; s < kSectors; ++s)
            if (counts[k][static_cast<size_t>(s)] > 0) {
                ++reached;
                if (sums[k][static_cast<size_t>(s)] / counts[k][static_cast<size_t>(s)] >= positiveOd)
                    ++stained;
            }
        completeness[k] = reached > 0 ? static_cast<double>(stained) / reached : 0;
    }
    return completeness;
}

// The naive ring: around each nucleus, the ring of two pixels at the radius of a disc of its
// cell's area, whatever cells it crosses, in the same sectors and with the same threshold.
inline std::vector<double> NaiveRingCompleteness(const NucleiMeasurement& m, const PictureView& picture, double positiveOd)
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kSectors = 36;
    StainPlanes planes;
    ComputeStainPlanes(picture, StainConverter(m.white, m.matrix), planes);
    const std::vector<float>& dab = planes.amount[static_cast<size_t>(m.matrix.scored)];
    std::vector<double> completeness;
    for (const NucleusValues& v : m.nuclei) {
        const double radius = std::sqrt(static_cast<double>(v.cellArea) / kPi);
        std::array<double, kSectors> sums{}, counts{};
        const int reach = static_cast<int>(radius) + 2;
        for (int y = static_cast<int>(v.y) - reach; y <= static_cast<int>(v.y) + reach; ++y)
            for (int x = static_cast<int>(v.x) - reach; x <= static_cast<int>(v.x) + reach; ++x) {
                if (x < 0 || y < 0 || x >= planes.width || y >= planes.height)
                    continue;
                const double d = std::hypot(x - v.x, y - v.y);
                if (d < radius - 2 || d >= radius)
                    continue;
                const int s = std::clamp(static_cast<int>((std::atan2(y - v.y, x - v.x) + kPi) * kSectors / (2 * kPi)),
                                         0, kSectors - 1);
                sums[static_cast<size_t>(s)] += planes.at(m.matrix.scored, x, y);
                counts[static_cast<size_t>(s)] += 1;
            }
        int reached = 0, stained = 0;
        for (int s = 0; s < kSectors; ++s)
            if (counts[static_cast<size_t>(s)] > 0) {
                ++reached;
                stained += sums[static_cast<size_t>(s)] / counts[static_cast<size_t>(s)] >= positiveOd;
            }
        completeness.push_back(reached > 0 ? static_cast<double>(stained) / reached : 0);
    }
    (void)dab;
    return completeness;
}

} // namespace tintara::testing
