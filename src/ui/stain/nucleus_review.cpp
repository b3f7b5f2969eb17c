#include "ui/stain/nucleus_review.h"

#include "core/base/numbers.h"
#include "io/program/program_services.h"
#include "ui/base/stain_session.h"
#include "ui/stain/tier_marks.h"
#include "ui/targets/target_layer.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tintara {

namespace {

constexpr const char* kShownKey = "cdShowNucleiSetting";
// Moves shorter than this (screen pixels) are clicks, not drags.
constexpr double kClickSlack = 3;

// The nuclei of the picture on view, corrections applied; null when none were found on it.
std::shared_ptr<const NucleiMeasurement> nucleiOnView()
{
    const StainSession& session = stainSession();
    const std::shared_ptr<const NucleiMeasurement> nuclei = session.nuclei();
    if (!nuclei || !nuclei->ok || !session.picture)
        return nullptr;
    const QImage picture = session.picture();
    return !picture.isNull() && picture.cacheKey() == session.nucleiPicture() ? nuclei : nullptr;
}

QPolygonF polygonOf(const std::vector<std::pair<int, int>>& ring, const TargetLayer& layer)
{
    QPolygonF shown;
    for (const auto& [x, y] : ring)
        shown << layer.toShown(x, y);
    return shown;
}

bool insideRing(const std::vector<std::pair<int, int>>& ring, double x, double y)
{
    QPolygonF polygon;
    for (const auto& [cx, cy] : ring)
        polygon << QPointF(cx, cy);
    return polygon.containsPoint(QPointF(x, y), Qt::OddEvenFill);
}

QString tierName(int tier) { return tier == 0 ? QString("negative") : QString::number(tier) + "+"; }

} // namespace

NucleusReview::NucleusReview(TargetLayer& layer, QWidget& figuresParent) : QWidget(&layer), layer_(layer)
{
    setObjectName("nucleusReview");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(layer.rect());
    layer.installEventFilter(this);
    figuresBox_ = new QLabel(&figuresParent);
    figuresBox_->setObjectName("nucleusFigures");
    figuresBox_->setStyleSheet("QLabel { background: #fffbe6; border: 1px solid #8a7a40; padding: 3px; }");
    figuresBox_->hide();
    shown_ = settings().dia(kShownKey) == "1";
    connect(&stainSession(), &StainSession::nucleiChanged, this, &NucleusReview::nucleiChanged);
    rebuildOutlines();
    show();
}

void NucleusReview::setShown(bool on)
{
    if (!on && reviewing_)
        setReviewing(false);
    shown_ = on;
    settings().setDia(kShownKey, on ? "1" : "0");
    update();
    emit stateChanged();
}

void NucleusReview::setReviewing(bool on)
{
    reviewing_ = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    if (on) {
        if (!shown_)
            setShown(true);
        raise();
        setFocus();
    } else {
        selected_ = -1;
        corners_.clear();
        pressed_ = false;
        showFigures();
    }
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
    emit stateChanged();
}

void NucleusReview::nucleiChanged()
{
    const StainSession& session = stainSession();
    const NucleiMeasurement* found = session.foundNuclei().get();
    // Nuclei found anew: a new review, with their outlines on view.
    if (found != lastFound_ && session.nucleusEdits().empty()) {
        undo_.clear();
        redo_.clear();
        selected_ = -1;
        if (found && nucleiOnView() && !shown_)
            setShown(true);
    }
    lastFound_ = found;
    const auto nuclei = nucleiOnView();
    if (!nuclei || selected_ >= static_cast<int>(nuclei->nuclei.size()))
        selected_ = -1;
    rebuildOutlines();
    showFigures();
    update();
    emit stateChanged();
}

void NucleusReview::rebuildOutlines()
{
    outlines_ = QImage();
    const auto m = nucleiOnView();
    if (!m)
        return;
    const NucleusLabels& labels = m->labels;
    if (labels.count <= 0 || labels.width <= 0 || labels.height <= 0)
        return;
    outlines_ = QImage(labels.width, labels.height, QImage::Format_ARGB32);
    outlines_.fill(Qt::transparent);
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= labels.width || y >= labels.height
                   ? 0
                   : labels.labels[static_cast<size_t>(y) * static_cast<size_t>(labels.width) + static_cast<size_t>(x)];
    };
    std::vector<QRgb> colours(static_cast<size_t>(labels.count) + 1, 0);
    for (int k = 0; k < labels.count; ++k) {
        const auto i = static_cast<size_t>(k);
        const bool deleted = i < m->edited.size() && m->edited[i] == "deleted";
        colours[i + 1] = deleted ? qRgb(128, 128, 128) : TierColour(i < m->tiers.size() ? m->tiers[i] : 0).rgb();
    }
    for (int y = 0; y < labels.height; ++y)
        for (int x = 0; x < labels.width; ++x) {
            const int32_t k = at(x, y);
            if (k > 0 && k <= labels.count && (at(x - 1, y) != k || at(x + 1, y) != k || at(x, y - 1) != k || at(x, y + 1) != k))
                outlines_.setPixel(x, y, colours[static_cast<size_t>(k)]);
        }
}

bool NucleusReview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &layer_ && event->type() == QEvent::Resize && geometry() != layer_.rect())
        setGeometry(layer_.rect());
    return QWidget::eventFilter(watched, event);
}

void NucleusReview::paintEvent(QPaintEvent*)
{
    if (!shown_)
        return;
    const auto m = nucleiOnView();
    if (!m)
        return;
    QPainter p(this);
    if (!outlines_.isNull())
        p.drawImage(QRectF(QPointF(0, 0), layer_.toShown(outlines_.width(), outlines_.height())), outlines_);
    p.setRenderHint(QPainter::Antialiasing);
    const size_t found = m->nuclei.size() - m->drawnOutlines.size();
    for (size_t k = 0; k < m->drawnOutlines.size(); ++k) {
        const size_t i = found + k;
        const bool deleted = i < m->edited.size() && m->edited[i] == "deleted";
        p.setPen(QPen(deleted ? QColor(128, 128, 128) : TierColour(i < m->tiers.size() ? m->tiers[i] : 0), 1.5));
        p.drawPolyline(polygonOf(m->drawnOutlines[k], layer_));
    }
    if (selected_ >= 0 && static_cast<size_t>(selected_) < m->nuclei.size()) {
        const NucleusValues& v = m->nuclei[static_cast<size_t>(selected_)];
        const double r = std::sqrt(static_cast<double>(v.area) / 3.14159265358979323846) + 3;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(layer_.toShown(v.x + 0.5, v.y + 0.5), r * layer_.scaleX(), r * layer_.scaleY());
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawEllipse(layer_.toShown(v.x + 0.5, v.y + 0.5), r * layer_.scaleX(), r * layer_.scaleY());
    }
    // What is being drawn: the circle of a drag, the corners laid so far.
    p.setPen(QPen(Qt::magenta, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    if (pressed_) {
        const QPointF c = layer_.toShown(pressAt_.x(), pressAt_.y());
        const QPointF e = layer_.toShown(dragTo_.x(), dragTo_.y());
        const double r = std::hypot(e.x() - c.x(), e.y() - c.y());
        if (r >= kClickSlack)
            p.drawEllipse(c, r, r);
    }
    if (!corners_.empty()) {
        QPolygonF laid;
        for (const auto& [x, y] : corners_)
            laid << layer_.toShown(x, y);
        p.drawPolyline(laid);
        for (const QPointF& c : laid)
            p.drawRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)));
    }
}

bool NucleusReview::selectAt(const QPointF& point)
{
    const auto m = nucleiOnView();
    int hit = -1;
    if (m) {
        // Nuclei drawn by hand lie over the found ones.
        const size_t found = m->nuclei.size() - m->drawnOutlines.size();
        for (size_t k = m->drawnOutlines.size(); k-- > 0 && hit < 0;)
            if (insideRing(m->drawnOutlines[k], point.x(), point.y()))
                hit = static_cast<int>(found + k);
        const NucleusLabels& l = m->labels;
        const int x = static_cast<int>(std::floor(point.x())), y = static_cast<int>(std::floor(point.y()));
        if (hit < 0 && x >= 0 && y >= 0 && x < l.width && y < l.height) {
            const int32_t label = l.labels[static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x)];
            if (label > 0 && static_cast<size_t>(label) <= found)
                hit = label - 1;
        }
    }
    select(hit);
    return hit >= 0;
}

void NucleusReview::select(int nucleus)
{
    const auto m = nucleiOnView();
    selected_ = m && nucleus >= 0 && static_cast<size_t>(nucleus) < m->nuclei.size() ? nucleus : -1;
    showFigures();
    update();
}

QString NucleusReview::figures() const
{
    const auto m = nucleiOnView();
    if (!m || selected_ < 0 || static_cast<size_t>(selected_) >= m->nuclei.size())
        return {};
    const auto i = static_cast<size_t>(selected_);
    const NucleusValues& v = m->nuclei[i];
    QString text = QString("Nucleus %1\nArea: %2 px").arg(selected_ + 1).arg(v.area);
    const double microns = m->micronsPerPixel > 0 ? m->micronsPerPixel : stainSession().micronsPerPixel;
    if (microns > 0)
        text += QString(" (%1 \u00b5m\u00b2)")
                    .arg(QString::fromStdString(FixedNumber(static_cast<double>(v.area) * microns * microns, 2)));
    const int stains = m->matrix.stainCount < 3 ? 3 : m->matrix.stainCount;
    for (int s = 0; s < stains; ++s)
        text += QString("\n%1 OD: %2")
                    .arg(QString::fromStdString(m->matrix.names[static_cast<size_t>(s)]),
                         QString::fromStdString(FixedNumber(v.mean[static_cast<size_t>(s)], 4)));
    const int tier = i < m->tiers.size() ? m->tiers[i] : 0;
    const std::string edited = i < m->edited.size() ? m->edited[i] : std::string();
    text += "\nTier: " + tierName(tier);
    if (edited == "deleted")
        text += " (deleted: not counted)";
    else if (edited == "tier")
        text += " (set by hand)";
    else if (edited == "added")
        text += " (drawn by hand)";
    return text;
}

void NucleusReview::showFigures()
{
    const QString text = figures();
    figuresBox_->setText(text);
    figuresBox_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        figuresBox_->adjustSize();
        figuresBox_->move(6, 6);
        figuresBox_->raise();
    }
}

bool NucleusReview::edit(const NucleusEdit& e)
{
    NucleusEdits edits = stainSession().nucleusEdits();
    undo_.push_back({edits, targetUndoSteps ? targetUndoSteps() : 0});
    redo_.clear();
    edits.push_back(e);
    stainSession().setNucleusEdits(std::move(edits));
    return true;
}

bool NucleusReview::setTier(int tier)
{
    const auto m = nucleiOnView();
    if (!m || selected_ < 0 || tier < 0 || tier > 3 || static_cast<size_t>(selected_) >= m->nuclei.size())
        return false;
    // With one threshold there are only negative and positive.
    if (stainSession().setup().thresholds.values.size() == 1)
        tier = std::min(tier, 1);
    const auto i = static_cast<size_t>(selected_);
    if (i < m->tiers.size() && m->tiers[i] == tier && !(i < m->edited.size() && m->edited[i] == "deleted"))
        return false;
    return edit(TierEdit(selected_, tier));
}

bool NucleusReview::markPositive()
{
    const auto m = nucleiOnView();
    if (!m || selected_ < 0 || static_cast<size_t>(selected_) >= m->tiers.size())
        return false;
    // A positive nucleus stays at its tier; a negative one becomes the weakest positive.
    const int tier = m->tiers[static_cast<size_t>(selected_)];
    return setTier(tier > 0 ? tier : 1);
}

bool NucleusReview::deleteSelected()
{
    const auto m = nucleiOnView();
    if (!m || selected_ < 0 || static_cast<size_t>(selected_) >= m->nuclei.size())
        return false;
    if (static_cast<size_t>(selected_) < m->edited.size() && m->edited[static_cast<size_t>(selected_)] == "deleted")
        return false;
    return edit(DeleteEdit(selected_));
}

bool NucleusReview::addPolygon(const std::vector<std::pair<double, double>>& corners)
{
    const auto m = nucleiOnView();
    if (!m) {
        notices().showMessage("Find the nuclei first (Autodetect, hematoxylin method).", kMsgInformation, "Review nuclei");
        return false;
    }
    const QImage picture = stainSession().picture();
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    NucleusEdit added;
    std::string error;
    if (!MeasureDrawnNucleus(ViewOfImage(pixels), *m, stainSession().setup(), corners, added, error)) {
        notices().showMessage(error, kMsgExclamation, "Review nuclei");
        return false;
    }
    edit(added);
    select(static_cast<int>(m->nuclei.size()));
    return true;
}

bool NucleusReview::addCircle(const QPointF& centre, double radius)
{
    return addPolygon(CirclePolygon(centre.x(), centre.y(), radius));
}

bool NucleusReview::canUndo(int targetUndoSteps) const
{
    return !undo_.empty() && undo_.back().targetSteps == targetUndoSteps;
}

bool NucleusReview::canRedo(int targetUndoSteps) const
{
    return !redo_.empty() && redo_.back().targetSteps == targetUndoSteps;
}

bool NucleusReview::undo()
{
    if (undo_.empty())
        return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back({stainSession().nucleusEdits(), step.targetSteps});
    stainSession().setNucleusEdits(std::move(step.before));
    return true;
}

bool NucleusReview::redo()
{
    if (redo_.empty())
        return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back({stainSession().nucleusEdits(), step.targetSteps});
    stainSession().setNucleusEdits(std::move(step.before));
    return true;
}

void NucleusReview::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressAt_ = dragTo_ = layer_.toPicture(event->position());
}

void NucleusReview::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    dragTo_ = layer_.toPicture(event->position());
    update();
}

void NucleusReview::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    const QPointF end = layer_.toPicture(event->position());
    const QPointF a = layer_.toShown(pressAt_.x(), pressAt_.y()), b = event->position();
    if (std::hypot(b.x() - a.x(), b.y() - a.y()) >= kClickSlack) {
        addCircle(pressAt_, std::hypot(end.x() - pressAt_.x(), end.y() - pressAt_.y()));
    } else if (event->modifiers() & Qt::ShiftModifier) {
        corners_.emplace_back(pressAt_.x(), pressAt_.y());
    } else {
        selectAt(pressAt_);
    }
    update();
}

void NucleusReview::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_3)
        setTier(key - Qt::Key_0);
    else if (key == Qt::Key_N)
        setTier(0);
    else if (key == Qt::Key_P)
        markPositive();
    else if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        deleteSelected();
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && corners_.size() >= 3) {
        const auto corners = std::move(corners_);
        corners_.clear();
        addPolygon(corners);
    } else if (key == Qt::Key_Escape && !corners_.empty())
        corners_.clear();
    else {
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

void NucleusReview::contextMenuEvent(QContextMenuEvent* event)
{
    selectAt(layer_.toPicture(event->pos()));
    if (selected_ < 0)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int tier = 0; tier <= 3; ++tier)
        menu->addAction("Tier " + tierName(tier), this, [this, tier] { setTier(tier); });
    menu->addAction("Mark positive", this, [this] { markPositive(); });
    menu->addSeparator();
    menu->addAction("Delete nucleus", this, [this] { deleteSelected(); });
    menu->popup(event->globalPos());
}

} // namespace tintara
