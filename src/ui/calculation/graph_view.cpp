#include "ui/calculation/graph_view.h"
#include "core/colour/type_looks.h"
#include "core/targets/target_marks.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QStackedBarSeries>
#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStackedLayout>
#include <QValueAxis>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>

#include <algorithm>

namespace tintara {

namespace {

QColor markColour(int typeIndex)
{
    const ColorValue c = ResultMarkFill(typeIndex);
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// "1. strong brown", "2.", ..., "Unclassified"; "ID" for bars of no type.
QString legendName(int typeIndex)
{
    if (typeIndex < 0)
        return "ID";
    if (typeIndex >= 6)
        return "Unclassified";
    const std::string name = TypeNameOf(typeIndex);
    return QString("%1.").arg(typeIndex + 1) + (name.empty() ? QString() : " " + QString::fromStdString(name));
}

} // namespace


int TargetNumberStep(int count)
{
    for (const int step : {1, 2, 5, 10, 20, 50})
        if (count <= 12 * step)
            return step;
    return 100;
}

bool OpenGLAvailable()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid())
        return false;
    const bool current = context.makeCurrent(&surface);
    if (current)
        context.doneCurrent();
    return current;
}

GraphView::GraphView(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void GraphView::setValues(const std::vector<double>& values)
{
    values_ = values;
    rebuild();
}

std::vector<std::pair<QColor, int>> GraphView::barColours() const
{
    std::vector<std::pair<QColor, int>> out;
    auto* view = qobject_cast<QChartView*>(chart2D_);
    if (!view)
        return out;
    for (QAbstractSeries* series : view->chart()->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (!bars)
            continue;
        for (QBarSet* set : bars->barSets()) {
            int carried = 0;
            for (int i = 0; i < set->count(); ++i)
                carried += set->at(i) != 0;
            out.emplace_back(set->color(), carried);
        }
    }
    return out;
}

QStringList GraphView::legendNames() const
{
    QStringList names;
    auto* view = qobject_cast<QChartView*>(chart2D_);
    if (!view || !view->chart()->legend()->isVisible())
        return names;
    for (QLegendMarker* marker : view->chart()->legend()->markers())
        if (marker->isVisible())
            names << marker->label();
    return names;
}

void GraphView::setChartType(int type)
{
    type_ = type == 4 ? 4 : 1;
    rebuild();
}

void GraphView::rebuild()
{
    if (chart2D_) {
        stack_->removeWidget(chart2D_);
        chart2D_->deleteLater();
        chart2D_ = nullptr;
    }
    if (threeD_) {
        stack_->removeWidget(threeD_);
        threeD_->deleteLater();
        threeD_ = nullptr;
    }

    if (type_ == 4 && !values_.empty() && OpenGLAvailable()) {
        auto* surface = new Q3DSurface;
        auto* rows = new QSurfaceDataArray;
        for (int z = 0; z < 2; ++z) {
            auto* row = new QSurfaceDataRow(static_cast<qsizetype>(values_.size()));
            for (size_t i = 0; i < values_.size(); ++i)
                (*row)[static_cast<qsizetype>(i)].setPosition(
                    QVector3D(static_cast<float>(i + 1), static_cast<float>(values_[i]), static_cast<float>(z)));
            rows->append(row);
        }
        auto* proxy = new QSurfaceDataProxy;
        proxy->resetArray(rows);
        auto* series = new QSurface3DSeries(proxy);
        series->setDrawMode(QSurface3DSeries::DrawSurfaceAndWireframe);
        series->setBaseColor(QColor(0, 0, 255));
        surface->addSeries(series);
        surface->axisX()->setTitle("Target (ID)");
        surface->axisX()->setTitleVisible(true);
        // Labels large enough to read at the window's size, dark on light boxes.
        Q3DTheme* theme = surface->activeTheme();
        QFont labels = theme->font();
        labels.setPointSize(36);
        theme->setFont(labels);
        theme->setLabelBackgroundEnabled(true);
        theme->setLabelBackgroundColor(QColor(255, 255, 255, 220));
        theme->setLabelTextColor(Qt::black);
        theme->setLabelBorderEnabled(false);
        surface->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRightHigh);
        threeD_ = QWidget::createWindowContainer(surface, this);
        stack_->addWidget(threeD_);
        stack_->setCurrentWidget(threeD_);
        return;
    }

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    if (!values_.empty()) {
        const int count = static_cast<int>(values_.size());
        // Many bars are each narrower than a pixel at half their place, and a border would
        // cover what is left of them: they fill their place and go without a border.
        const bool thin = count > kThinBarCount;
        const auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
        auto* axisY = new QValueAxis;
        axisY->setRange(std::min(0.0, *lo), std::max(*hi, 0.0) == 0 ? 1.0 : std::max(*hi, 0.0));
        chart->addAxis(axisY, Qt::AlignLeft);
        // The target numbers run along a number axis that labels every few of them: one label per
        // bar would not fit beside a hundred bars and would be cut to dots.
        auto* axisX = new QValueAxis;
        axisX->setLabelFormat("%d");
        axisX->setTickType(QValueAxis::TicksDynamic);
        axisX->setTickAnchor(0);
        axisX->setTickInterval(TargetNumberStep(count));
        chart->addAxis(axisX, Qt::AlignBottom);
        if (type_ == 1 && barTypes_.size() == values_.size()) {
            // One set per type, stacked: each bar has its value in its type's set only, so it
            // stands at its target number in the type's mark colour.
            auto* series = new QStackedBarSeries;
            std::vector<int> present;
            for (const int t : barTypes_)
                if (std::find(present.begin(), present.end(), t) == present.end())
                    present.push_back(t);
            std::sort(present.begin(), present.end());
            for (const int t : present) {
                auto* set = new QBarSet(legendName(t));
                set->setColor(t >= 0 ? markColour(t) : QColor(0, 0, 255));
                if (thin)
                    set->setPen(Qt::NoPen);
                else
                    set->setBorderColor(Qt::black);
                *set << 0.0;
                for (size_t i = 0; i < values_.size(); ++i)
                    *set << (barTypes_[i] == t ? values_[i] : 0.0);
                series->append(set);
            }
            series->setBarWidth(thin ? 1.0 : 0.5);
            chart->addSeries(series);
            axisX->setRange(0.5, count + 0.5);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
            chart->legend()->setAlignment(Qt::AlignBottom);
            chart->legend()->show();
        } else if (type_ == 1) {
            // Bar k of a series stands at k on the axis; an empty first bar puts target i at i.
            auto* set = new QBarSet("ID");
            if (thin)
                set->setPen(Qt::NoPen);
            *set << 0.0;
            for (const double v : values_)
                *set << v;
            auto* series = new QBarSeries;
            series->setBarWidth(thin ? 1.0 : 0.5);
            series->append(set);
            chart->addSeries(series);
            axisX->setRange(0.5, count + 0.5);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
        } else {
            auto* upper = new QLineSeries;
            for (int i = 0; i < count; ++i)
                upper->append(i + 1, values_[static_cast<size_t>(i)]);
            auto* area = new QAreaSeries(upper);
            area->setName("ID");
            chart->addSeries(area);
            axisX->setRange(1, std::max(2, count));
            area->attachAxis(axisX);
            area->attachAxis(axisY);
        }
    }
    // The readers' limits of each type, as lines across the bars in the type's colour.
    limitLines_ = 0;
    if (!values_.empty() && type_ == 1) {
        QAbstractAxis* axisX = chart->axes(Qt::Horizontal).value(0);
        QAbstractAxis* axisY = chart->axes(Qt::Vertical).value(0);
        auto* valueY = qobject_cast<QValueAxis*>(axisY);
        const double count = static_cast<double>(values_.size());
        for (const GraphLimit& limit : limits_)
            for (const double at : {limit.low, limit.high}) {
                auto* line = new QLineSeries;
                line->append(0.5, at);
                line->append(count + 0.5, at);
                QPen pen(markColour(limit.typeIndex));
                pen.setWidth(2);
                pen.setStyle(Qt::DashLine);
                line->setPen(pen);
                chart->addSeries(line);
                line->attachAxis(axisX);
                line->attachAxis(axisY);
                // The legend names the types by their bars; the lines need no entry of their own.
                for (QLegendMarker* marker : chart->legend()->markers(line))
                    marker->setVisible(false);
                if (valueY && (at < valueY->min() || at > valueY->max()))
                    valueY->setRange(std::min(valueY->min(), at), std::max(valueY->max(), at));
                ++limitLines_;
            }
    }
    auto* view = new QChartView(chart, this);
    chart2D_ = view;
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
}

} // namespace tintara
