#pragma once
// What the Sort methods window shows and keeps, without the window: the reader pictures of the
// six types with their labels, the undo memory of the last reader change, the per-tab store of
// the readers in the settings store, the per-method zoom and score labels and the chosen target's
// colour. The window draws this and runs the steps that reach other windows.
#include "core/colour/sort_setup_file.h"
#include "core/colour/colour_types.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"

#include <array>
#include <map>
#include <string>

namespace tintara {

struct ReaderSide {
    ColorValue colour = kUnsetColor; // the picture's back colour
    std::string colourCaption = "0"; // lblRGB_MIN / lblRGB_MAX
    bool colourCaptionShown = false;
    std::string squareCaption;       // lblMin / lblMax: the map square the colour came from
    bool squareShown = false;
    std::string toolTip;
    std::string preview;             // lblTMP_MIN / lblTMP_MAX
    bool previewShown = false;
};

struct ReaderPair {
    ReaderSide min, max;
};

enum ReaderSideIndex : int { kLeftReader = 0, kRightReader = 1 };

// The chosen target: its colour, its target number, its square and its H, S, L.
struct ChosenTarget {
    ColorValue colour = kUnsetColor;
    std::string number = "0"; // chosenNumberLabel
    std::string square = "0"; // chosenSquareLabel
    double H = 0, S = 0, L = 0;
};

enum class SetReaderResult { Set, NeedsLeftReader, NothingChosen };

class SortWindowModel {
public:
    explicit SortWindowModel(AppState& state, SettingsStore* store = nullptr);

    std::array<ReaderPair, 6> readers;
    ChosenTarget chosen;
    bool readersEdited = false;
    bool undoEnabled = false;

    ReaderColours readerColours() const;
    std::string tag() const;

    // The store of tab tag: all eleven keys of the six types from the pictures, labels and reader
    // lists, or with clearAll the empty readers and a balance border of "0.0".
    void SaveSetupColor(const std::string& tag, bool clearAll);
    // The pictures and labels of tab tag back from its store.
    void LoadSetupColor(const std::string& tag);

    // Takes the chosen colour as the left or right reader of the current type.
    SetReaderResult TakeChosenAsReader(int side);
    // Puts the reader of the last change back; returns the type it selected, -1 when nothing.
    int Undo();
    // Empties both readers of a type in the pictures, the reader lists and the tab store.
    void ClearTypeColours(int type);
    void ShowReaderPreviews();

    // Selecting a type; the previous one is kept for the undo memory.
    void SelectType(int type);
    int previousType() const { return previousType_; }
    int nextType() const { return (state_.CurrentType + 1) % 6; }
    int priorType() const { return (state_.CurrentType + 5) % 6; }

    // The chosen target shows colour c with its H, S and L.
    void showColour(ColorValue c);

    // Per-method labels, created empty on first use.
    std::string& zoomLabel(int method);
    std::string& scoreLabel(int method);
    // The score labels are kept in scores (not owned) instead of the model's own.
    void keepScoresIn(std::map<int, std::string>& scores) { score_ = &scores; }
    // The diameters of the methods are kept in diameters (not owned; a method without one has
    // the unsorted view's, element 0).
    void keepDiametersIn(const std::map<int, int>& diameters) { diameters_ = &diameters; }

    // A setup of the current readers, for a setup file of the current method.
    SortSetup setupOfReaders() const;
    // Shows the readers of a setup read from a file (the values themselves are applied apart).
    void showSetup(const SortSetup& setup);

private:
    SettingsStore& store() const { return store_ ? *store_ : state_.store(); }
    ReaderSide& side(int type, int which) { return which == kLeftReader ? readers[type].min : readers[type].max; }
    void setSideColour(int type, int which, ColorValue colour, const char* tipSeparator);

    AppState& state_;
    SettingsStore* store_;
    int previousType_ = 0;
    struct UndoMemory {
        int side = 0;
        int type = 0;
        ColorValue colour = kUnsetColor;
        std::string squareCaption;
    } undo_;
    std::map<int, int> ownDiameters_{{0, 0}};
    const std::map<int, int>* diameters_ = &ownDiameters_;
    std::map<int, std::string> zoom_;
    std::map<int, std::string> ownScores_;
    std::map<int, std::string>* score_ = &ownScores_;
};

// The tool tip of a reader picture with no colour: "Type 1 - Min".
std::string ReaderToolTip(int type, int side);

} // namespace tintara
