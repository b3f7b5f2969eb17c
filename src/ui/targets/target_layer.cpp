#include "ui/targets/target_layer.h"
#include "io/result_picture/annotated_picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace tintara {

namespace {

QColor toQColor(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

int buttonsOf(Qt::MouseButtons b)
{
    int result = kNoButton;
    if (b & Qt::LeftButton)
        result |= kLeftButton;
    if (b & Qt::RightButton)
        result |= kRightButton;
    return result;
}

int buttonOf(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? kLeftButton : (b == Qt::RightButton ? kRightButton : kNoButton);
}

Qt::CursorShape cursorFor(int picture)
{
    switch (picture) {
    case 1:
    case 12:
        return Qt::SizeAllCursor;
    case 4:
        return Qt::PointingHandCursor;
    case 7:
    case 10:
        return Qt::CrossCursor;
    case 8:
        return Qt::ClosedHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

constexpr int kWhiteCircleSize = 14;

} // namespace

TargetLayer::TargetLayer(TargetEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setObjectName("targetLayer");
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    numberFont_.setFamily("Sans Serif");
    numberFont_.setPixelSize(9);
    editor_.setObserver([this] {
        updatePointer();
        update();
    });
    updatePointer();
}

TargetLayer::~TargetLayer() { editor_.setObserver(nullptr); }

int TargetLayer::labelHeight() const
{
    return QFontMetrics(numberFont_).height();
}

void TargetLayer::setScale(double x, double y)
{
    scaleX_ = x > 0 ? x : 1.0;
    scaleY_ = y > 0 ? y : 1.0;
    update();
}

void TargetLayer::updatePointer()
{
    setCursor(cursorFor(editor_.pointerPicture()));
}

void TargetLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const TargetTable& table = editor_.table();
    const MarkingColours colours = editor_.markingColours();
    const int labelH = labelHeight();

    for (int slot = 1; slot <= table.slotCount(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        TargetSlot t = table.slot(slot);
        t.left *= scaleX_;
        t.top *= scaleY_;
        t.size *= scaleX_;
        const bool thick = editor_.highlighted(slot);
        p.setPen(QPen(toQColor(colours.circle), thick ? 3 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(t.left, t.top, t.size, t.size));
        QFont font = numberFont_;
        font.setBold(thick);
        p.setFont(font);
        const LabelPlace place = NumberLabelPlace(t, labelH);
        DrawOutlinedText(p, QRectF(place.left, place.top, 40, labelH), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(table.numberOf(slot)), colours.number);
    }

    for (int type = 0; type < kTypeIndexCount; ++type) {
        if (!editor_.marks().shown(type))
            continue;
        p.setPen(QPen(toQColor(ResultMarkBorder(type)), 1));
        for (const ResultMark& m : editor_.marks().of(type)) {
            p.setBrush(toQColor(m.fill));
            // A mark keeps its size and stays centred on its target.
            const QPointF centre = toShown(m.left + kResultMarkSize / 2.0, m.top + kResultMarkSize / 2.0);
            p.drawEllipse(centre, kResultMarkSize / 2.0, kResultMarkSize / 2.0);
        }
    }

    if (editor_.crossHairShown() && table.isVisible(editor_.crossHairSlot())) {
        p.setPen(QPen(toQColor(kCrossHairColour), kCrossHairWidth));
        TargetSlot t = table.slot(editor_.crossHairSlot());
        t.left *= scaleX_;
        t.top *= scaleY_;
        t.size *= scaleX_;
        for (const LineSegment& l : CrossHairLines(t))
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }

    if (editor_.selectionShown()) {
        const PixelRect box = editor_.selection().box();
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(toShown(box.left, box.top), toShown(box.left + box.width, box.top + box.height)));
    }

    if (editor_.whiteCircleShown()) {
        p.setPen(QPen(Qt::blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(toShown(editor_.whiteCircleX(), editor_.whiteCircleY()), kWhiteCircleSize / 2.0,
                      kWhiteCircleSize / 2.0);
    }
}

void TargetLayer::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = toPicture(event->position());
    editor_.mousePress(buttonOf(event->button()), pos.x(), pos.y());
    updatePointer();
}

void TargetLayer::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = toPicture(event->position());
    editor_.mouseMove(buttonsOf(event->buttons()), pos.x(), pos.y());
    updatePointer();
    emit pointerMoved(editor_.readoutTarget(), pos.x(), pos.y());
}

void TargetLayer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF pos = toPicture(event->position());
    const bool selecting = editor_.mode == kModeSelect;
    editor_.mouseRelease(buttonOf(event->button()), pos.x(), pos.y());
    updatePointer();
    if (selecting)
        emit selectionReleased();
    else
        emit pointerMoved(editor_.readoutTarget(), pos.x(), pos.y());
}

} // namespace tintara
