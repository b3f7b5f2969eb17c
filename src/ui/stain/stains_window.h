#pragma once
// The Stains window: the stain set the program measures with (a preset, or vectors typed in,
// picked on a rectangle of one stain or estimated from the picture), the white the optical
// densities are measured against, the scored compartment and the tier thresholds. Apply hands the
// setup to the program's stain session; Save and Load keep it as the [STAINS] section of a setup
// file, which tintara-batch reads with --stains FILE.
#include "core/stain/stain_estimate.h"
#include "core/stain/stain_measurement.h"
#include "ui/base/tool_window.h"

#include <QRect>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tintara {

// A white picked with a channel below this is questioned: bare glass is lighter.
inline constexpr double kGlassLeast = 180;

class StainsWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit StainsWindow(QWidget* parent = nullptr);
    ~StainsWindow() override;

    // What a rectangle dragged on the picture is for.
    enum class Pick { None, Stain, White, Estimate };

    // The widgets show the setup (vectors normalised).
    void showSetup(const StainSetup& setup);
    // The setup the widgets describe; false with the reason when a field holds no number.
    bool readSetup(StainSetup& setup, std::string& error) const;
    // Apply: the setup goes to the stain session, or is refused with the core's reason (shown to
    // the user); the fields keep what was typed either way.
    bool apply();
    // The preset of that index (0 H-DAB, 1 H-E, 2 H-E-DAB) into the rows.
    void choosePreset(int index);
    // Save and Load through the file dialogs, and the same without them.
    void saveWithDialog();
    void loadWithDialog();
    bool saveTo(const std::string& path);
    bool loadFrom(const std::string& path);

    // Picking: the next rectangle dragged on the picture picks a stain's vector (of row `row`),
    // the white, or bounds the estimate.
    void startPick(Pick pick, int row = 0);
    Pick picking() const { return pick_; }
    void rectanglePicked(const PixelRect& rect);
    // While the picture takes the rectangle the window steps aside: it rolls up to its title strip,
    // which says what to do, so that the picture is free to drag on. stepBack puts it back where
    // and as it was; a pick given up (picked false) is forgotten.
    void stepAside();
    void stepBack(bool picked);
    bool steppedAside() const { return aside_; }
    // Estimates the vectors (over the whole picture, or a rectangle), starting from the chosen
    // preset, and shows their angles to it; applyEstimate puts them into the rows and applies.
    bool estimate(const std::optional<PixelRect>& rect);
    void applyEstimate();
    bool hasEstimate() const { return estimate_.has_value(); }
    // The white estimated from the whole picture into the white fields.
    bool estimateWhite();

    QComboBox* presetBox = nullptr;
    QLineEdit* setName = nullptr;
    std::array<QLineEdit*, 3> stainName{};
    std::array<std::array<QLineEdit*, 3>, 3> vectorEdit{}; // [row][red, green, blue]; Enter normalises the row
    std::array<QLabel*, 3> swatch{};
    std::array<QPushButton*, 3> pickButton{};
    QComboBox* scoredBox = nullptr;
    QPushButton* estimateButton = nullptr;
    QPushButton* estimateAreaButton = nullptr;
    QLabel* estimateLabel = nullptr;
    QPushButton* applyEstimateButton = nullptr;
    std::array<QLineEdit*, 3> whiteEdit{};
    QCheckBox* whiteAuto = nullptr;
    QPushButton* whiteEstimateButton = nullptr;
    QPushButton* whitePickButton = nullptr;
    QComboBox* compartmentBox = nullptr;
    QCheckBox* singleThreshold = nullptr;
    std::array<QLineEdit*, 3> thresholdEdit{};
    QComboBox* showBox = nullptr;     // the stain Picture > Show stain draws
    QPushButton* showButton = nullptr;
    // The Show stain button follows the picture view: checked while a stain is shown, without
    // asking for the view again.
    void showStainShown(bool shown);
    QPushButton* applyButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* loadButton = nullptr;
    QLabel* messageLabel = nullptr;

signals:
    // A pick was started: the picture should take the next dragged rectangle.
    void pickStarted();
    // Show stain pressed: draw the chosen stain (row of the stain matrix), or -1 for the picture.
    void showStainRequested(int row);
    // Esc while a pick is under way: the picture is to take no rectangle.
    void pickGivenUp();

protected:
    void placeWindow() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRows(QGridLayout* grid);
    void rowEdited(int row);
    void updateSwatches();
    void updateStainLists();
    void tell(const std::string& text, bool refused);
    QImage picture() const;

    Pick pick_ = Pick::None;
    int pickRow_ = 0;
    bool aside_ = false;
    QRect placeBeforePick_;
    QString titleBeforePick_;
    NucleusSettings nuclei_; // kept as loaded: the auto-detect window sets them
    std::optional<StainEstimate> estimate_;
};

} // namespace tintara
