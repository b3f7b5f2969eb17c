#pragma once
// The graph of one value per target: two-dimensional bars (chart type 1) or a three-dimensional
// area (chart type 4). The three-dimensional chart needs an OpenGL context; where none can be
// made (no display, the offscreen platform, a driver that refuses) a flat area chart stands in.
#include "core/colour/html_view_model.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QStackedLayout;

namespace tintara {

// How many target numbers apart the labels of the graph's number axis are, so that about a dozen
// labels show for any number of targets.
int TargetNumberStep(int count);

// Whether an OpenGL context can be created and made current here.
bool OpenGLAvailable();

// Above this many bars each fills its place on the axis, without a border.
inline constexpr int kThinBarCount = 60;

class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);

    // One bar per value, labelled 1..n; an empty list gives an empty chart (no columns).
    void setValues(const std::vector<double>& values);
    // The type index (0..6, -1 none) of each bar, coloured in its type's mark colour; an empty
    // list (or one not matching the values) draws every bar in one colour. Set before the values.
    void setBarTypes(const std::vector<int>& typeIndexes) { barTypes_ = typeIndexes; }
    // Lines across the two-dimensional chart at each type's lower and upper limit, in the type's
    // mark colour. Set before the values.
    void setLimits(const std::vector<GraphLimit>& limits) { limits_ = limits; }
    // How many limit lines the chart draws.
    int limitLines() const { return limitLines_; }
    // The bars of the two-dimensional chart by colour: the colour and how many bars carry it.
    std::vector<std::pair<QColor, int>> barColours() const;
    const std::vector<double>& values() const { return values_; }
    void setChartType(int type);
    int chartType() const { return type_; }
    // Whether the three-dimensional area is drawn in 3D (false when the flat stand-in is used).
    bool threeDimensional() const { return threeD_ != nullptr; }
    // How many columns the chart shows.
    int columnCount() const { return static_cast<int>(values_.size()); }
    // The names the two-dimensional chart's legend shows, in its order (none without a legend).
    QStringList legendNames() const;

private:
    void rebuild();

    std::vector<double> values_;
    std::vector<int> barTypes_;
    std::vector<GraphLimit> limits_;
    int limitLines_ = 0;
    int type_ = 1;
    QStackedLayout* stack_ = nullptr;
    QWidget* chart2D_ = nullptr;
    QWidget* threeD_ = nullptr;
};

} // namespace tintara
