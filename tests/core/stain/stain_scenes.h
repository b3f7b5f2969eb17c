#pragma once
// Stained pictures drawn by Beer-Lambert for the stain tests, with the truth they were drawn from:
//     I_c = round(I0_c 10^(-sum_s C_s v_s,c) + noise), clamped to 0..255
// for the amounts C_s of unit stain vectors v_s on a white I0 and Gaussian noise.
#include "core/picture/pixel_buffer.h"
#include "core/stain/optical_density.h"
#include "core/stain/stain_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tintara::testing {

// Amounts of up to three stains at a pixel.
using Amounts = std::array<double, 3>;

inline PixelBuffer RenderStains(int width, int height, const StainWhite& white, const std::vector<StainVector>& vectors,
                                const std::function<Amounts(int x, int y)>& amountsAt, double noise, unsigned seed)
{
    PixelBuffer dib;
    dib.Create(width, height);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    std::vector<StainVector> unit;
    for (const StainVector& v : vectors)
        unit.push_back(Normalised(v));
    const double i0[3] = {white.red, white.green, white.blue};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Amounts c = amountsAt(x, y);
            int channel[3];
            for (int k = 0; k < 3; ++k) {
                double od = 0;
                for (size_t s = 0; s < unit.size(); ++s)
                    od += c[s] * unit[s][static_cast<size_t>(k)];
                const double value = i0[k] * std::pow(10.0, -od) + (noise > 0 ? gauss(rng) : 0.0);
                channel[k] = static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
            dib.SetPixel(x, y, rgbColor(channel[0], channel[1], channel[2]));
        }
    return dib;
}

struct TrueNucleus {
    double x = 0, y = 0;      // centre
    double a = 0, b = 0;      // semi-axes
    double angle = 0;         // of the first axis, radians
    int tier = 0;
    double dab = 0;
    int partnerOf = -1;       // index of the nucleus it touches, for the partners

    // How far (x, y) lies inside: below 1 inside the ellipse grown by `grow` pixels on each axis.
    double reach(double px, double py, double grow = 0) const
    {
        const double dx = px - x, dy = py - y;
        const double u = dx * std::cos(angle) + dy * std::sin(angle);
        const double v = -dx * std::sin(angle) + dy * std::cos(angle);
        return (u * u) / ((a + grow) * (a + grow)) + (v * v) / ((b + grow) * (b + grow));
    }
    bool contains(double px, double py, double grow = 0) const { return reach(px, py, grow) <= 1; }
    // The distance from the centre to the edge in direction theta.
    double radiusToward(double theta) const
    {
        const double t = theta - angle;
        return 1 / std::sqrt(std::cos(t) * std::cos(t) / (a * a) + std::sin(t) * std::sin(t) / (b * b));
    }
};

inline constexpr double kSceneHematoxylin = 0.45;
inline constexpr double kSceneDab[4] = {0.05, 0.30, 0.50, 0.80};
inline const StainWhite kSceneWhite{240, 238, 235};

struct NucleiScene {
    PixelBuffer picture;
    std::vector<TrueNucleus> nuclei; // 81 on a grid, then their 20 touching partners
    std::vector<int> owner;          // per pixel (rows top-down): index of the nucleus drawn there, -1 for none
    int width = 0, height = 0;

    // Glass: at least `margin` pixels from every nucleus.
    bool isGlass(int x, int y, double margin = 3) const
    {
        for (const TrueNucleus& n : nuclei)
            if (n.contains(x, y, margin))
                return false;
        return true;
    }
};

struct SceneOptions {
    unsigned seed = 11;
    std::vector<StainVector> vectors;         // the stains drawn; H-DAB's when empty
    std::array<double, 4> dabByTier{kSceneDab[0], kSceneDab[1], kSceneDab[2], kSceneDab[3]};
    double ringDab = 0;                       // above 0: every third nucleus wears a ring of DAB alone
};

// 384 x 384 on the white (240, 238, 235) with noise of sigma 2: 81 elliptical nuclei (semi-axes 5 to
// 8 pixels) on a 9 x 9 grid, 20 of them with a touching partner; hematoxylin 0.45 everywhere in a
// nucleus, DAB 0.05, 0.30, 0.50 or 0.80 by its tier 0..3. With a ring, every third grid nucleus
// is circled by three pixels of DAB alone.
inline NucleiScene MakeNucleiScene(const SceneOptions& options = {})
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<StainVector> vectors = options.vectors;
    if (vectors.empty())
        vectors = {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector};
    NucleiScene scene;
    scene.width = scene.height = 384;
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> axis(5.0, 8.0), turn(0.0, kPi), jitter(-4.0, 4.0);
    const double spacing = 384.0 / 9;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            TrueNucleus n;
            n.x = spacing * (i + 0.5) + jitter(rng);
            n.y = spacing * (j + 0.5) + jitter(rng);
            n.a = axis(rng);
            n.b = axis(rng);
            n.angle = turn(rng);
            n.tier = (i + 2 * j) % 4;
            n.dab = options.dabByTier[static_cast<size_t>(n.tier)];
            scene.nuclei.push_back(n);
        }
    // Every fourth grid nucleus (20 of them) gets a partner pressed against it, the two overlapping
    // by 2 pixels on the line between their centres.
    for (int k = 0; k < 20; ++k) {
        const int host = 4 * k + 1;
        const TrueNucleus& h = scene.nuclei[static_cast<size_t>(host)];
        TrueNucleus p;
        p.a = axis(rng);
        p.b = axis(rng);
        p.angle = turn(rng);
        const double theta = 2 * turn(rng);
        const double d = h.radiusToward(theta) + p.radiusToward(theta + kPi) - 2;
        p.x = h.x + std::cos(theta) * d;
        p.y = h.y + std::sin(theta) * d;
        p.tier = (h.tier + 1 + k % 3) % 4;
        p.dab = options.dabByTier[static_cast<size_t>(p.tier)];
        p.partnerOf = host;
        scene.nuclei.push_back(p);
    }
    scene.owner.assign(static_cast<size_t>(scene.width * scene.height), -1);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            for (size_t k = 0; k < scene.nuclei.size(); ++k)
                if (scene.nuclei[k].contains(x, y)) {
                    scene.owner[static_cast<size_t>(y * scene.width + x)] = static_cast<int>(k);
                    break;
                }
    auto amounts = [&](int x, int y) -> Amounts {
        const int k = scene.owner[static_cast<size_t>(y * scene.width + x)];
        if (k >= 0)
            return {kSceneHematoxylin, scene.nuclei[static_cast<size_t>(k)].dab, 0};
        if (options.ringDab > 0)
            for (size_t r = 0; r < 81; r += 3)
                if (scene.nuclei[r].contains(x, y, 3))
                    return {0, options.ringDab, 0};
        return {0, 0, 0};
    };
    scene.picture = RenderStains(scene.width, scene.height, kSceneWhite, vectors, amounts, 2.0, options.seed + 1);
    return scene;
}

} // namespace tintara::testing

namespace tintara::testing {

// A scene laid out in micrometres, to be drawn at any pixel size: nuclei on a 7 x 7 grid in a
// field of 168 micrometres, 5 to 11 micrometres across (or, elongated, 6 to 10 across the circle of
// the same area and 2 to 3.4 times as long as wide), each of its own tier, and 8 of them with a
// touching partner. Centres in micrometres.
struct MicronScene {
    std::vector<TrueNucleus> nuclei; // in micrometres
    double field = 168;
};

inline MicronScene LayMicronScene(unsigned seed, bool elongated)
{
    constexpr double kPi = 3.14159265358979323846;
    MicronScene scene;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double spacing = scene.field / 7;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            TrueNucleus n;
            const double across = elongated ? 6 + 4 * unit(rng) : 5 + 6 * unit(rng);
            const double aspect = elongated ? 2 + 1.4 * unit(rng) : 1 + 0.4 * unit(rng);
            n.a = across / 2 * std::sqrt(aspect);
            n.b = across / 2 / std::sqrt(aspect);
            n.angle = kPi * unit(rng);
            n.x = spacing * (i + 0.5) + (unit(rng) - 0.5) * 4;
            n.y = spacing * (j + 0.5) + (unit(rng) - 0.5) * 4;
            n.tier = (i + 2 * j) % 4;
            n.dab = kSceneDab[n.tier];
            scene.nuclei.push_back(n);
        }
    if (!elongated)
        for (int k = 0; k < 8; ++k) {
            const TrueNucleus& host = scene.nuclei[static_cast<size_t>(6 * k + 1)];
            TrueNucleus p;
            const double across = 5 + 4 * unit(rng);
            p.a = p.b = across / 2;
            const double theta = 2 * kPi * unit(rng);
            const double d = host.radiusToward(theta) + p.a - 1;
            p.x = host.x + std::cos(theta) * d;
            p.y = host.y + std::sin(theta) * d;
            p.tier = (host.tier + 2) % 4;
            p.dab = kSceneDab[p.tier];
            p.partnerOf = 6 * k + 1;
            scene.nuclei.push_back(p);
        }
    return scene;
}

// The scene drawn at micronsPerPixel: each pixel's stain the mean over 3 x 3 points of it.
inline PixelBuffer DrawMicronScene(const MicronScene& scene, double micronsPerPixel, unsigned seed)
{
    const int side = static_cast<int>(std::lround(scene.field / micronsPerPixel));
    return RenderStains(
        side, side, kSceneWhite, {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector},
        [&](int x, int y) -> Amounts {
            double h = 0, dab = 0;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    const double px = (x + (sx + 0.5) / 3) * micronsPerPixel, py = (y + (sy + 0.5) / 3) * micronsPerPixel;
                    for (const TrueNucleus& n : scene.nuclei)
                        if (std::fabs(px - n.x) <= n.a && std::fabs(py - n.y) <= n.a && n.contains(px, py)) {
                            h += kSceneHematoxylin / 9;
                            dab += n.dab / 9;
                            break;
                        }
                }
            return {h, dab, 0};
        },
        2.0, seed);
}

} // namespace tintara::testing
