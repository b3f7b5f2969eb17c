#pragma once
// The targets list: one row per target on the picture with its number, centre, sampled colour
// and, once counted, its types. It follows every change of the targets and of the count, and a
// click on a row selects that target on the picture.
#include "core/analysis/batch_analysis.h"
#include "ui/base/tool_window.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QTableWidget;

namespace tintara {

// What the list shows: the rows in target order, and whether they carry the types of a count.
struct TargetsListContent {
    std::vector<TargetRow> rows;
    bool counted = false;
};

class TargetsListWindow : public ToolWindow {
    Q_OBJECT
public:
    // content gives the rows of the moment (with the types when justCounted or a count is on view); select shows target number n selected on the picture;
    // typeName names type t (1 to 6).
    TargetsListWindow(std::function<TargetsListContent(bool justCounted)> content, std::function<void(int number)> select,
                      std::function<std::string(int type)> typeName, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    // Reads the rows again (run on every change of the targets, of the count and of the picture).
    void refresh();
    // Takes the types away once the count they came from is no longer on view (cleared in the
    // Calculate window); the window runs it on its timer.
    void followCount();

protected:
    void placeWindow() override;

private:
    // The count on view stands (as the Calculate window says), is gone, or was just made.
    enum class Count { AsShown, Gone, Fresh };
    void fill(Count count);
    void rowClicked(int row);

    std::function<TargetsListContent(bool)> content_;
    std::function<void(int)> select_;
    std::function<std::string(int)> typeName_;
    QTableWidget* table_ = nullptr;
    bool countShown_ = false;
    std::vector<std::pair<double, double>> shownCentres_; // the centre each row showed
};

// The types of a counted target as the list shows them ("unclassified" when none counted it).
std::string TargetTypesText(const std::vector<int>& types, const std::function<std::string(int)>& typeName);

} // namespace tintara
