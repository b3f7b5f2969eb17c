/*
 * Lets the user choose a rectangular field of one level of a slide, within a pixel limit, before
 * it is opened. SlideFieldView draws the slide's overview fitted to the widget and turns clicks
 * and drags into rectangles in full-resolution slide pixels, which it sends as fieldMoved or
 * fieldDrawn without changing its own field. SlideFieldDialog keeps the field in pixels of its
 * level. Every change from the level list, the spin boxes or the view goes through setField, which
 * fits it with FitSlideField and calls showField to write it back to the boxes and, scaled by the
 * level's downsample, to the view. showing_ and blocked signals keep these write-backs from coming
 * back as edits.
 */
#include "ui/dialogs/slide_field_dialog.h"

#include "core/base/numbers.h"
#include "core/base/window_keys.h"
#include "io/picture/picture_file.h"
#include "io/slide/slide_file.h"
#include "io/slide/slide_overview.h"
#include "ui/base/busy_cursor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tintara {

namespace {

// The overview is read at about the size it is shown.
constexpr int kOverviewSide = 800;
// A field the user opens without choosing one: this many pixels a side, in the middle.
constexpr int64_t kFirstFieldSide = 2000;
// A press and release closer than this many screen pixels is a click, not a drag.
constexpr double kClickDistance = 4;

// Pixel counts as millions with one decimal, e.g. 4,000,000 gives "4.0".
QString millions(int64_t pixels) { return QString::number(static_cast<double>(pixels) / 1e6, 'f', 1); }

// Spin boxes take int, so values are clamped to 0..INT_MAX; a negative range end, such as a level
// narrower than the field, becomes 0.
int spinValue(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

} // namespace

// The largest field, in pixels, allowed both by MaxPicturePixels(32, 0) and by the working file's
// byte limit.
qint64 SlideFieldPixelLimit()
{
    // The working picture is kept as a 24-bit BMP: 3 bytes a pixel, at most 3 more a row for
    // the rows' padding, and its header.
    const qint64 byFile = (kMaxPictureFileBytes - 54 - 3 * kMaxPictureSide) / 3;
    // Never negative, even when the byte limit is smaller than the header and padding allowance.
    return std::max<qint64>(0, std::min(MaxPicturePixels(32, 0), byFile));
}

SlideFieldView::SlideFieldView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, which is all the drag needs.
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    setMinimumSize(240, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SlideFieldView::setOverview(const QImage& overview, const QString& missing, double slideWidth, double slideHeight)
{
    overview_ = overview;
    missing_ = missing;
    // Sizes below 1 become 1, so the scale and the coordinate maps never divide by zero.
    slideWidth_ = std::max(slideWidth, 1.0);
    slideHeight_ = std::max(slideHeight, 1.0);
    update();
}

void SlideFieldView::setField(const QRectF& field)
{
    field_ = field;
    update();
}

// E.g. a 408x308 widget and a 2000x1000 slide: w 400, h 300, scale min(0.2, 0.3) = 0.2, picture
// 400x200 placed at (4, 54).
QRectF SlideFieldView::pictureRect() const
{
    // The slide's shape fitted into the widget, a small margin all round.
    const double margin = 4;
    const double w = std::max(1.0, width() - 2 * margin);
    const double h = std::max(1.0, height() - 2 * margin);
    const double scale = std::min(w / slideWidth_, h / slideHeight_);
    const double pw = slideWidth_ * scale, ph = slideHeight_ * scale;
    return QRectF((width() - pw) / 2, (height() - ph) / 2, pw, ph);
}

// The inverse of toWidget; points outside the picture map to points off the slide. With the
// picture above, widget x 104 gives slide x 500.
QPointF SlideFieldView::toSlide(const QPointF& widgetPoint) const
{
    const QRectF r = pictureRect();
    return {(widgetPoint.x() - r.left()) * slideWidth_ / r.width(), (widgetPoint.y() - r.top()) * slideHeight_ / r.height()};
}

QPointF SlideFieldView::toWidget(const QPointF& slidePoint) const
{
    const QRectF r = pictureRect();
    return {r.left() + slidePoint.x() * r.width() / slideWidth_, r.top() + slidePoint.y() * r.height() / slideHeight_};
}

QRectF SlideFieldView::fieldOnWidget() const { return QRectF(toWidget(field_.topLeft()), toWidget(field_.bottomRight())); }

void SlideFieldView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    const QRectF picture = pictureRect();
    // Without an overview, a white slide-shaped area shows the reason given to setOverview.
    if (overview_.isNull()) {
        p.fillRect(picture, Qt::white);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, missing_);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(picture, overview_);
    }
    // What lies outside the field is dimmed, so the field stands out also at the slide's edge.
    QPainterPath outside;
    outside.addRect(picture);
    QPainterPath inside;
    inside.addRect(fieldOnWidget());
    p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 80));
    // The field, never smaller than a few pixels so that it can be seen and grasped on a large
    // slide; a dark line under a light one shows on glass and on stain alike.
    QRectF field = fieldOnWidget();
    // A side under 5 pixels is widened evenly about its centre to 5; e.g. 1 pixel grows by 2 on
    // each side.
    if (field.width() < 5)
        field.adjust(-(5 - field.width()) / 2, 0, (5 - field.width()) / 2, 0);
    if (field.height() < 5)
        field.adjust(0, -(5 - field.height()) / 2, 0, (5 - field.height()) / 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0), 3));
    p.drawRect(field);
    p.setPen(QPen(QColor(255, 230, 0), 1));
    p.drawRect(field);
}

void SlideFieldView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press point and the chosen gesture last until release.
    pressed_ = event->position();
    dragged_ = false;
    // A press inside the field or within 3 pixels of its outline moves it; any other press draws a
    // new field.
    const QRectF grasp = fieldOnWidget().adjusted(-3, -3, 3, 3);
    if (grasp.contains(pressed_)) {
        drag_ = Drag::Move;
        // The press point's offset from the field's corner, in slide pixels, so the field keeps
        // the same spot under the cursor while it moves.
        grip_ = toSlide(pressed_) - field_.topLeft();
    } else {
        drag_ = Drag::Draw;
    }
}

void SlideFieldView::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF at = event->position();
    const QPointF moved = at - pressed_;
    // Movements smaller than kClickDistance from the press are ignored until the drag starts; once
    // dragged_ is set, small moves count too.
    if (!dragged_ && std::hypot(moved.x(), moved.y()) < kClickDistance)
        return;
    dragged_ = true;
    if (drag_ == Drag::Move)
        emit fieldMoved(QRectF(toSlide(at) - grip_, field_.size()));
    else
        emit fieldDrawn(QRectF(toSlide(pressed_), toSlide(at)).normalized());
}

void SlideFieldView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_ == Drag::None)
        return;
    const Drag drag = drag_;
    // Reset before anything else, so every left release ends the gesture, a click included.
    drag_ = Drag::None;
    // A drag has already sent its result while moving, and a click inside the field changes
    // nothing.
    if (dragged_)
        return;
    // A click outside the field takes the field there, centred on the click.
    if (drag == Drag::Draw) {
        const QPointF centre = toSlide(event->position());
        emit fieldMoved(QRectF(centre.x() - field_.width() / 2, centre.y() - field_.height() / 2, field_.width(),
                               field_.height()));
    }
}

SlideFieldDialog::SlideFieldDialog(SlideFile& slide, const QString& slideName, qint64 maxPixels, QWidget* parent)
    : QDialog(parent), slide_(slide), maxPixels_(std::max<qint64>(maxPixels, 1))
{
    setObjectName("frmSlideField");
    setWindowTitle(QString::fromStdString(WindowCaption("frmSlideField")));
    setModal(true);
    // Above the program's top-most tool windows, as its boxes and file dialogs are, or they would
    // cover the level and the field's boxes.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    const std::vector<SlideLevel>& levels = slide_.levels();
    // With no levels, a default-constructed SlideLevel supplies the sizes, and setField then
    // returns without a field.
    const SlideLevel full = levels.empty() ? SlideLevel{} : levels.front();

    view_ = new SlideFieldView(this);
    std::string why;
    QImage overview;
    {
        // The busy cursor lasts only for the overview read and ends with the block.
        BusyCursor busy;
        // When no image is read, why holds the reason, which the view shows in place of the
        // overview.
        overview = ReadSlideOverview(slide_, kOverviewSide, &why);
    }
    view_->setOverview(overview, QString("No overview: %1.").arg(QString::fromStdString(why)),
                             static_cast<double>(full.width), static_cast<double>(full.height));

    auto* name = new QLabel(this);
    name->setText(QString("<b>%1</b><br>%2 x %3 pixels at full resolution, %4 levels")
                      .arg(slideName.toHtmlEscaped())
                      .arg(full.width)
                      .arg(full.height)
                      .arg(levels.size()));
    name->setTextFormat(Qt::RichText);
    name->setWordWrap(true);

    levelList_ = new QComboBox(this);
    // Entries follow the order of levels, so a combo index is a level number.
    for (size_t k = 0; k < levels.size(); ++k)
        levelList_->addItem(QString("%1: %2 x %3, downsample %4")
                              .arg(k)
                              .arg(levels[k].width)
                              .arg(levels[k].height)
                              .arg(QString::fromStdString(formatSingle(levels[k].downsample))));
    xBox_ = new QSpinBox(this);
    yBox_ = new QSpinBox(this);
    widthBox_ = new QSpinBox(this);
    heightBox_ = new QSpinBox(this);
    for (QSpinBox* box : {xBox_, yBox_, widthBox_, heightBox_}) {
        // Without keyboard tracking, a box reports a typed number only when typing ends, so
        // half-typed numbers are not fitted.
        box->setKeyboardTracking(false);
        box->setAccelerated(true);
        box->setSuffix(" px");
    }
    sizeLabel_ = new QLabel(this);
    limitLabel = new QLabel(this);
    limitLabel->setWordWrap(true);
    // The limit follows the memory free at the moment; "now" says so.
    limitLabel->setText(QString("Fields of up to %1 million pixels, at most %2 pixels wide or high, can be opened now.")
                          .arg(millions(maxPixels_))
                          .arg(kMaxPictureSide));
    auto* hint = new QLabel("Click on the overview to move the field there, drag it to move it, or drag outside it "
                            "to draw a new one.",
                            this);
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow("&Level:", levelList_);
    form->addRow("&X:", xBox_);
    form->addRow("&Y:", yBox_);
    form->addRow("&Width:", widthBox_);
    form->addRow("&Height:", heightBox_);

    openButton_ = new QPushButton("&Open", this);
    openButton_->setDefault(true);
    cancelButton_ = new QPushButton("Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(openButton_);
    buttons->addWidget(cancelButton_);

    auto* side = new QVBoxLayout;
    side->addWidget(name);
    side->addSpacing(6);
    side->addLayout(form);
    side->addWidget(sizeLabel_);
    side->addSpacing(6);
    side->addWidget(limitLabel);
    side->addWidget(hint);
    side->addStretch();
    side->addLayout(buttons);

    auto* sideBox = new QWidget(this);
    sideBox->setLayout(side);
    sideBox->setFixedWidth(300);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(sideBox);

    // Index changes made by showField are ignored through showing_, so only the user's choice
    // rescales the field.
    connect(levelList_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int level) {
        if (!showing_)
            setLevel(level);
    });
    // Position and width edits pass Width and only the height box passes Height, telling
    // FitSlideField which side to hold.
    connect(xBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { boxEdited(SlideFieldKeep::Width); });
    connect(yBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { boxEdited(SlideFieldKeep::Width); });
    connect(widthBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { boxEdited(SlideFieldKeep::Width); });
    connect(heightBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { boxEdited(SlideFieldKeep::Height); });
    // A moved field keeps its size and a drawn one takes the drawn size; placeFromView turns both
    // into level pixels.
    connect(view_, &SlideFieldView::fieldMoved, this, [this](const QRectF& f) { placeFromView(f, true); });
    connect(view_, &SlideFieldView::fieldDrawn, this, [this](const QRectF& f) { placeFromView(f, false); });
    connect(openButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // At first a field of the full resolution in the middle of the slide.
    SlideField first;
    // At most kFirstFieldSide a side, or the whole level when smaller, and centred; e.g. a
    // 50000x30000 slide starts at 24000, 14000.
    first.width = std::min(kFirstFieldSide, full.width);
    first.height = std::min(kFirstFieldSide, full.height);
    first.x = (full.width - first.width) / 2;
    first.y = (full.height - first.height) / 2;
    setField(first);
    resize(900, 520);
}

double SlideFieldDialog::downsample() const
{
    const std::vector<SlideLevel>& levels = slide_.levels();
    const auto k = static_cast<size_t>(field_.level);
    // Gives 1 when the level is out of range or has no positive factor, so callers can always
    // multiply and divide by it.
    return k < levels.size() && levels[k].downsample > 0 ? levels[k].downsample : 1.0;
}

void SlideFieldDialog::setField(const SlideField& field, SlideFieldKeep keep)
{
    const std::vector<SlideLevel>& levels = slide_.levels();
    if (levels.empty())
        return;
    SlideField asked = field;
    // Any int is clamped to an existing level.
    asked.level = std::clamp<int>(field.level, 0, static_cast<int>(levels.size()) - 1);
    const SlideLevel& level = levels[static_cast<size_t>(asked.level)];
    // The boxes hold ints; no level of a slide comes near that.
    const int64_t levelWidth = std::min<int64_t>(level.width, INT_MAX);
    const int64_t levelHeight = std::min<int64_t>(level.height, INT_MAX);
    // The fitted result replaces field_, whatever was asked for.
    field_ = FitSlideField(asked, levelWidth, levelHeight, maxPixels_, kMaxPictureSide, keep);
    showField();
}

void SlideFieldDialog::setLevel(int level)
{
    const std::vector<SlideLevel>& levels = slide_.levels();
    if (level < 0 || static_cast<size_t>(level) >= levels.size())
        return;
    // The field's centre stays on the same spot of the slide while its size in pixels is kept.
    // E.g. x 4000, width 1000 at downsample 1 has centre 4500; at downsample 4 that is 1125, so x
    // becomes 625.
    const double from = downsample();
    const double to = levels[static_cast<size_t>(level)].downsample > 0 ? levels[static_cast<size_t>(level)].downsample : 1.0;
    const double centreX = (static_cast<double>(field_.x) + static_cast<double>(field_.width) / 2) * from;
    const double centreY = (static_cast<double>(field_.y) + static_cast<double>(field_.height) / 2) * from;
    SlideField next = field_;
    next.level = level;
    next.x = std::llround(centreX / to - static_cast<double>(field_.width) / 2);
    next.y = std::llround(centreY / to - static_cast<double>(field_.height) / 2);
    setField(next);
}

void SlideFieldDialog::showField()
{
    showing_ = true;
    const std::vector<SlideLevel>& levels = slide_.levels();
    // field_.level is valid here, because setField clamped it before calling.
    const SlideLevel& level = levels[static_cast<size_t>(field_.level)];
    levelList_->setCurrentIndex(field_.level);
    for (QSpinBox* box : {xBox_, yBox_, widthBox_, heightBox_})
        box->blockSignals(true);
    // Sizes are set before positions, so the x and y ranges use the new size and keep the field
    // inside the level.
    widthBox_->setRange(1, spinValue(std::min<int64_t>(level.width, kMaxPictureSide)));
    heightBox_->setRange(1, spinValue(std::min<int64_t>(level.height, kMaxPictureSide)));
    widthBox_->setValue(spinValue(field_.width));
    heightBox_->setValue(spinValue(field_.height));
    xBox_->setRange(0, spinValue(level.width - field_.width));
    yBox_->setRange(0, spinValue(level.height - field_.height));
    xBox_->setValue(spinValue(field_.x));
    yBox_->setValue(spinValue(field_.y));
    for (QSpinBox* box : {xBox_, yBox_, widthBox_, heightBox_})
        box->blockSignals(false);
    sizeLabel_->setText(QString("The field has %1 million pixels of level %2.").arg(millions(field_.width * field_.height)).arg(field_.level));
    const double ds = downsample();
    // The view works in full-resolution pixels, so level pixels are multiplied by the downsample.
    view_->setField(QRectF(static_cast<double>(field_.x) * ds, static_cast<double>(field_.y) * ds,
                                 static_cast<double>(field_.width) * ds, static_cast<double>(field_.height) * ds));
    showing_ = false;
}

void SlideFieldDialog::boxEdited(SlideFieldKeep keep)
{
    if (showing_)
        return;
    SlideField asked = field_;
    asked.x = xBox_->value();
    asked.y = yBox_->value();
    asked.width = widthBox_->value();
    asked.height = heightBox_->value();
    // A larger field grows from where it is; the corner gives way only at the level's edge.
    setField(asked, keep);
}

void SlideFieldDialog::placeFromView(const QRectF& field0, bool keepSize)
{
    const double ds = downsample();
    SlideField asked = field_;
    // Full-resolution pixels are divided by the downsample and rounded; e.g. x 10001 at downsample
    // 4 gives 2500.
    asked.x = std::llround(field0.x() / ds);
    asked.y = std::llround(field0.y() / ds);
    if (!keepSize) {
        // A drawn field is at least 1 pixel a side, because a thin drag can round to 0.
        asked.width = std::max<int64_t>(1, std::llround(field0.width() / ds));
        asked.height = std::max<int64_t>(1, std::llround(field0.height() / ds));
    }
    setField(asked);
}

} // namespace tintara
