#pragma once
// The image steps of finding nuclei that OpenCV does (erosion, Gaussian, distance transforms,
// connected parts) live in a module library of their own, libtintara-stain-steps.so, opened the
// first time a picture's stains are measured: OpenCV and the libraries it brings are then loaded
// only by a run that measures stains. This is the table of calls the module hands over.
#include <cstdint>
#include <string>
#include <vector>

namespace tintara {

struct NucleusLabels;
struct NucleusSettings;

// Raised whenever the table changes, so that a module of another build is refused, not called.
inline constexpr int kStainStepsVersion = 2;

struct StainStepCalls {
    int version = 0;
    void (*nucleusRelief)(const std::vector<float>& hematoxylin, int width, int height,
                          const NucleusSettings& pixels, std::vector<float>& relief) = nullptr;
    void (*labelNuclei)(const std::vector<float>& relief, const std::vector<float>& channel,
                        const std::vector<float>& marker, int width, int height, double threshold,
                        const NucleusSettings& pixels, NucleusLabels& nuclei) = nullptr;
    void (*growCells)(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells) = nullptr;
    // The version of the program the module was built with (major.minor.revision): a module left
    // from another version would measure as that version does, under this one's name.
    char programVersion[16] = {};
};

// The module's file name, and the one function it exports, which gives its table.
inline constexpr const char* kStainStepsModule = "libtintara-stain-steps.so";
inline constexpr const char* kStainStepsEntry = "tintara_stain_steps";
using StainStepsEntry = const StainStepCalls* (*)();

// The module's table, loaded on the first call (once for the program, from any thread: a module that
// cannot be loaded is not tried again). The module is looked for in the program's own folders only
// (see StainStepsModuleCandidates), never where the user points. Throws std::runtime_error with a sentence naming the module and the loader's reason
// when it cannot be loaded, on this call and every later one.
const StainStepCalls& StainSteps();

// Whether the module loads (loading it when not yet done); false with the same sentence otherwise.
bool StainStepsLoad(std::string& error);

// Where the module may lie, in the order tried, for a program in folder programFolder: the
// installed place relative to it, beside it (a build tree), then the build tree's folder when the
// program is a test program of one (HelperFileCandidates). The first that exists is checked
// (CheckModuleFile) and, when it passes, loaded.
std::vector<std::string> StainStepsModuleCandidates(const std::string& programFolder);

} // namespace tintara
