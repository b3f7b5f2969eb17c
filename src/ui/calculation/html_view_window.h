#pragma once
// The HTML view and graph window: the report of the current sort on its first page, a graph of
// one value per target on its second, the balance border field of the current method, the light
// label switch, the rebuilding of the report and the saving of the report's row values.
#include "ui/base/tool_window.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTextBrowser;
class QToolButton;

namespace tintara {

class GraphView;

class HtmlViewWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit HtmlViewWindow(QWidget* parent = nullptr);
    ~HtmlViewWindow() override;

    bool reportShown = false;

    void ShowBorderValue();
    void BuildGraph();
    void onRefresh();
    void ToggleChartType();
    void SaveResultFile();
    void onBorderEdited();
    void onBorderEntered();
    void onVisibleToggled();
    void onPageTab(int index);
    void onGrow();
    void onShrink();
    void LayoutWindow();
    // The report was rebuilt elsewhere while the window is open: reload the page and the fields.
    void reportRebuilt();
    int chartTypeState() const { return chartState_; }

    QLabel* methodLabel = nullptr;
    QLabel* borderCaptionLabel = nullptr; // borderCaptionLabel(1)
    QToolButton* growButton = nullptr;
    QToolButton* shrinkButton = nullptr;
    QTabBar* pageTabs = nullptr;
    QFrame* reportFrame = nullptr;
    QFrame* graphFrame = nullptr;
    QFrame* borderFrame = nullptr;
    QTextBrowser* reportView = nullptr;
    GraphView* chartView = nullptr;
    QLabel* graphValueCaption = nullptr;
    QLabel* graphTargetCaption = nullptr;
    QLineEdit* borderField = nullptr;
    QCheckBox* visibleBox = nullptr;
    QLabel* warningLabel = nullptr;
    QPushButton* chartTypeButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* exitButton = nullptr;

protected:
    void placeWindow() override;
    void formUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadReport();
    void fillBorderAndCheck();
    std::string tabCaption() const;

    int chartState_ = 1;
};

// The open HTML view window, nullptr when none.
HtmlViewWindow* FindHtmlViewWindow();

} // namespace tintara
