#pragma once
// The Calculate window: the count of each colour type with its colour sample and a box that shows
// or hides its marks, the unclassified count and the totals, and three panes: the result text,
// the user's remark and the score setting of the current sort method with the score text. Its
// buttons calculate, clear the result and save the result picture.
#include "core/analysis/analysis_session.h"
#include "core/colour/calculation.h"
#include "core/colour/score_setting.h"
#include "ui/base/tool_window.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace tintara {

class StainTab;
class TextPane;

// A boxed sign label that reports a double click.
class SignBox : public QWidget {
    Q_OBJECT
public:
    explicit SignBox(QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void setBack(ColorValue colour);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    QString text_;
    QColor back_ = Qt::white;
};

// Asked before a result file is saved while no count describes the targets on the picture.
inline constexpr const char* kSaveWithoutResultsQuestion =
    "There are no results to save: the targets have not been counted since they last changed. "
    "Save the picture without results?";

class CalculateWindow : public ToolWindow {
    Q_OBJECT
public:
    // Shows and runs the calculations of session, which outlives the window.
    explicit CalculateWindow(AnalysisSession& session, QWidget* parent = nullptr);
    ~CalculateWindow() override;

    bool resultsShown = false;
    bool expanded = true;

    // The buttons and the steps other windows run.
    void onCalculate();
    void onClear();
    // The targets on the picture changed: an earlier result no longer describes them.
    void targetsChanged();
    void onSave();
    void onVisibleToggled(int type);
    void ShowResultTexts();
    void BuildScore();
    void setMethodCaption(const std::string& caption);
    void minimise();

    // Score setting.
    ScoreSetting scoreSetting() const;
    void SaveScoreSetting();
    void onSignDoubleClick(int type);
    void onWeightEdited(int type);

    // Tabs: tag 1 result, 2 remark, 3 score, 4 stain.
    void showPane(int tag);
    int paneShown() const;

    QLabel* methodLabel = nullptr;
    std::array<QLabel*, 7> typeNumberLabels{};
    std::array<QFrame*, 7> typeSwatches{};
    std::array<QCheckBox*, 7> visibleBoxes{};
    std::array<QLabel*, 7> countLabels{};
    QLabel* countedTargetsLabel = nullptr;
    QLabel* allTargetsLabel = nullptr;
    QTabBar* paneTabs = nullptr;
    TextPane* remarkPane = nullptr; // remark
    TextPane* resultPane = nullptr; // result
    TextPane* scorePane = nullptr; // score
    StainTab* stainTab = nullptr;
    std::array<SignBox*, 6> scoreSigns{};
    std::array<QLineEdit*, 6> scoreWeights{};
    QCheckBox* saveScoreBox = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* calculateButton = nullptr;
    QPushButton* exitButton = nullptr;

protected:
    void placeWindow() override;
    void saveSettings() override;
    void formUnload() override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTypes(QWidget* parent);
    void buildPanes(QWidget* parent);
    void calculated(const CalculationResult& result);
    void showCalculation(const CalculationResult& result);
    void showBusy(bool busy);
    // "results.txt" of the program's folder goes when the results are cleared by the user or a
    // calculation begins.
    void removeResultFile();
    bool busy_ = false;
    void setSign(int type, const std::string& sign);
    // Counts, result text, positive share and score, and marks back to nothing.
    void clearShownResults();
    void saveRemark(bool trimmed);
    // The "Calculate" total (the types whose marks are shown) and the targets on the picture,
    // as the window shows them.
    void showClassified(int count);
    void showAllTargets(int count);
    int classifiedShown_ = 0;
    int allTargetsShown_ = 0;

    // What the window shows of its session, read only.
    const AppState& analysis() const { return session_.state(); }

    AnalysisSession& session_;
    QStackedWidget* panes_ = nullptr;
    bool loading_ = true;
    bool firstShow_ = true;
};

// The open Calculate window, nullptr when none.
CalculateWindow* FindCalculateWindow();

} // namespace tintara
