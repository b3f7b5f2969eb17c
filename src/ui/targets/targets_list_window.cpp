#include "ui/targets/targets_list_window.h"

#include "core/base/numbers.h"
#include "ui/base/session_signals.h"
#include "ui/targets/small_tool_place.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tintara {

namespace {

enum Column { kNumber, kX, kY, kColour, kType, kColumns };

// A centre as the list shows it: at most two decimals, no trailing zeros, in every locale the
// same. A table imported from another tool may hold centres like 123.45600000000002.
QString coordinateText(double v)
{
    QString text = QString::number(v, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QString("0") : text;
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(align);
    return item;
}

} // namespace

std::string TargetTypesText(const std::vector<int>& types, const std::function<std::string(int)>& typeName)
{
    std::string text;
    for (int t : types) {
        if (t < 1 || t > 6)
            continue;
        text += (text.empty() ? "" : ", ") + (typeName ? typeName(t) : "Type " + std::to_string(t));
    }
    return text.empty() ? "unclassified" : text;
}

TargetsListWindow::TargetsListWindow(std::function<TargetsListContent(bool justCounted)> content, std::function<void(int)> select,
                                     std::function<std::string(int)> typeName, QWidget* parent)
    : ToolWindow("frmTargetsList", "Targets list", parent), content_(std::move(content)), select_(std::move(select)),
      typeName_(std::move(typeName))
{
    table_ = new QTableWidget(0, kColumns, body());
    table_->setObjectName("targetsTable");
    table_->setHorizontalHeaderLabels({"No.", "x", "y", "Colour (R, G, B)", "Type"});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(360, 220);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(table_);

    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { rowClicked(row); });
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0 && table_->hasFocus())
            rowClicked(row);
    });
    // A change of the targets, another method or picture ends the count, whichever window hears
    // of it first: the types go with it.
    SessionSignals& session = sessionSignals();
    const auto countGone = [this] { fill(Count::Gone); };
    connect(&session, &SessionSignals::targetsChangedSignal, this, countGone);
    connect(&session, &SessionSignals::pictureReplacedSignal, this, countGone);
    connect(&session, &SessionSignals::methodChosenSignal, this, countGone);
    connect(&session, &SessionSignals::unsortRequestedSignal, this, countGone);
    connect(&session, &SessionSignals::calculatedSignal, this, [this](const CalculationResult& result) {
        fill(result.completed ? Count::Fresh : Count::Gone);
    });
    countShown_ = content_ && content_(false).counted;
    refresh();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TargetsListWindow::followCount);
    timer->start(300);
}

void TargetsListWindow::followCount()
{
    if (countShown_ && !(content_ && content_(false).counted))
        fill(Count::Gone);
}

void TargetsListWindow::refresh() { fill(Count::AsShown); }

void TargetsListWindow::fill(Count count)
{
    // A count once gone stays gone until the next one, whatever else is heard in between.
    if (count != Count::AsShown)
        countShown_ = count == Count::Fresh;
    TargetsListContent content = content_ ? content_(count == Count::Fresh) : TargetsListContent{};
    content.counted = content.counted && countShown_;
    const int current = table_->currentRow();
    // The row chosen stays chosen only while it names the same target at the same place: after
    // the targets were replaced (an import, a clear) it would name another.
    const bool sameTarget = current >= 0 && current < static_cast<int>(content.rows.size()) &&
                            current < static_cast<int>(shownCentres_.size()) &&
                            shownCentres_[static_cast<size_t>(current)] ==
                                std::make_pair(content.rows[static_cast<size_t>(current)].x,
                                               content.rows[static_cast<size_t>(current)].y);
    shownCentres_.clear();
    const QSignalBlocker blocker(table_);
    table_->setRowCount(static_cast<int>(content.rows.size()));
    for (int r = 0; r < static_cast<int>(content.rows.size()); ++r) {
        const TargetRow& row = content.rows[static_cast<size_t>(r)];
        shownCentres_.emplace_back(row.x, row.y);
        table_->setItem(r, kNumber, cell(QString::number(row.id)));
        table_->setItem(r, kX, cell(coordinateText(row.x)));
        table_->setItem(r, kY, cell(coordinateText(row.y)));
        QTableWidgetItem* colour =
            cell(QString("%1, %2, %3").arg(row.R).arg(row.G).arg(row.B), Qt::AlignLeft | Qt::AlignVCenter);
        QPixmap swatch(14, 14);
        swatch.fill(QColor(row.R, row.G, row.B));
        colour->setIcon(QIcon(swatch));
        table_->setItem(r, kColour, colour);
        table_->setItem(r, kType,
                        cell(content.counted ? QString::fromStdString(TargetTypesText(row.types, typeName_)) : QString(),
                             Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (sameTarget) {
        table_->setCurrentCell(current, 0);
    } else {
        table_->clearSelection();
        table_->setCurrentCell(-1, -1);
    }
    // The type column keeps the rest of the width.
    for (int column = kNumber; column < kType; ++column)
        table_->resizeColumnToContents(column);
}

void TargetsListWindow::rowClicked(int row)
{
    QTableWidgetItem* number = table_->item(row, kNumber);
    if (number && select_)
        select_(number->text().toInt());
}

void TargetsListWindow::placeWindow()
{
    adjustSize();
    // Beside the main window's tool windows, below the top strip; the free space rule moves it
    // off the others.
    PlaceBesideMainWindow(this, 9000);
}

} // namespace tintara
