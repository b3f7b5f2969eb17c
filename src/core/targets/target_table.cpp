#include "core/targets/target_table.h"

namespace tintara {

TargetTable::TargetTable(AppState& state) : state_(state), slots_(1)
{
    slots_[0].size = 12;
    publish();
}

void TargetTable::publish()
{
    state_.TargetSlots = slotCount();
    state_.LiveTargets = live_;
}

int TargetTable::add(double x, double y)
{
    TargetSlot s;
    s.size = templateDiameter();
    s.left = x - s.size / 2;
    s.top = y - s.size / 2;
    s.visible = true;
    slots_.push_back(s);
    ++live_;
    publish();
    return slotCount();
}

void TargetTable::clear(int index)
{
    if (!isVisible(index))
        return;
    TargetSlot& s = slots_[static_cast<size_t>(index)];
    s.visible = false;
    s.left = 0;
    s.top = 0;
    --live_;
    publish();
}

void TargetTable::clearAll()
{
    slots_.resize(1);
    live_ = 0;
    publish();
}

void TargetTable::restore(const std::vector<TargetSlot>& copy)
{
    slots_ = copy.empty() ? std::vector<TargetSlot>(1) : copy;
    live_ = 0;
    for (size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].visible)
            ++live_;
    publish();
}

void TargetTable::placeCentre(int index, double x, double y)
{
    if (!isSlot(index))
        return;
    TargetSlot& s = slots_[static_cast<size_t>(index)];
    s.left = x - s.size / 2;
    s.top = y - s.size / 2;
    s.visible = true;
}

void TargetTable::pickUp(int index)
{
    if (isSlot(index))
        slots_[static_cast<size_t>(index)].visible = false;
}

void TargetTable::resizeAll(double diameter)
{
    for (TargetSlot& s : slots_) {
        const double change = diameter - s.size;
        s.left -= change / 2;
        s.top -= change / 2;
        s.size = diameter;
    }
}

int TargetTable::numberOf(int index) const
{
    if (!isVisible(index))
        return 0;
    int number = 0;
    for (int i = 1; i <= index; ++i)
        if (slots_[static_cast<size_t>(i)].visible)
            ++number;
    return number;
}

int TargetTable::slotOfNumber(int number) const
{
    int count = 0;
    for (int i = 1; i <= slotCount(); ++i)
        if (slots_[static_cast<size_t>(i)].visible && ++count == number)
            return i;
    return 0;
}

bool TargetTable::hits(int index, double x, double y) const
{
    if (!isVisible(index))
        return false;
    const TargetSlot& s = slots_[static_cast<size_t>(index)];
    return s.left < x && x < s.left + s.size && s.top < y && y < s.top + s.size;
}

std::vector<int> TargetTable::hitSlots(double x, double y) const
{
    std::vector<int> result;
    for (int i = 1; i <= slotCount(); ++i)
        if (hits(i, x, y))
            result.push_back(i);
    return result;
}

} // namespace tintara
