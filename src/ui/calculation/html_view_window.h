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

class frmViewHTML : public ToolWindow {
    Q_OBJECT
public:
    explicit frmViewHTML(QWidget* parent = nullptr);
    ~frmViewHTML() override;

    bool ShowForm = false;

    void SetLblBorder();
    void BuildGraf();
    void cmdRefresh_Click();
    void ToggleChartType();
    void SaveResultFile();
    void txtBorder_Validate();
    void txtBorder_Enter();
    void Check1_Click();
    void TabStrip2_Click(int index);
    void cmdMaximize_Click();
    void cmdMinimize_Click();
    void LayoutWindow();
    // The report was rebuilt elsewhere while the window is open: reload the page and the fields.
    void reportRebuilt();
    int chartTypeState() const { return chartState_; }

    QLabel* lblMethod = nullptr;
    QLabel* lblBorderCaption = nullptr; // lblMira(1)
    QToolButton* cmdMaximize = nullptr;
    QToolButton* cmdMinimize = nullptr;
    QTabBar* TabStrip2 = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QFrame* Frame3 = nullptr;
    QTextBrowser* DHTMLEdit1 = nullptr;
    GraphView* MSChart1 = nullptr;
    QLabel* Text1 = nullptr;
    QLabel* Text2 = nullptr;
    QLineEdit* txtBorder = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* lblWarn = nullptr;
    QPushButton* cmdTyp = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdExit = nullptr;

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
frmViewHTML* HtmlViewWindow();

} // namespace tintara
