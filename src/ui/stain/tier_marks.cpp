#include "ui/stain/tier_marks.h"

#include "ui/base/session_signals.h"
#include "ui/base/stain_session.h"
#include "ui/targets/target_layer.h"

#include <QEvent>
#include <QPainter>

namespace tintara {

QColor TierColour(int tier)
{
    switch (tier) {
    case 1: return QColor(240, 210, 0);
    case 2: return QColor(255, 128, 0);
    case 3: return QColor(200, 0, 0);
    default: return QColor(0, 90, 255);
    }
}

TierMarks::TierMarks(TargetLayer& layer) : QWidget(&layer), layer_(layer)
{
    setObjectName("tierMarks");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(layer.rect());
    layer.installEventFilter(this);
    connect(&sessionSignals(), &SessionSignals::targetStainsChangedSignal, this, qOverload<>(&QWidget::update));
    show();
}

bool TierMarks::eventFilter(QObject* watched, QEvent* event)
{
    // The marks change with the targets (the Stain tab then drops the tiers) and with the zoom.
    if (watched == &layer_ && event->type() == QEvent::Resize && geometry() != layer_.rect())
        setGeometry(layer_.rect());
    return QWidget::eventFilter(watched, event);
}

void TierMarks::paintEvent(QPaintEvent*)
{
    const StainSession& session = stainSession();
    if (session.tiers().empty())
        return;
    const TargetTable& table = layer_.editor().table();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t k = 0; k < session.tierSlots().size() && k < session.tiers().size(); ++k) {
        const int slot = session.tierSlots()[k];
        if (!table.isVisible(slot))
            continue;
        const TargetSlot& s = table.slot(slot);
        const QPointF centre = layer_.toShown(s.centreX(), s.centreY());
        const double rx = s.size / 2 * layer_.scaleX() + 3;
        const double ry = s.size / 2 * layer_.scaleY() + 3;
        p.setPen(QPen(TierColour(session.tiers()[k]), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, rx, ry);
    }
}

} // namespace tintara
