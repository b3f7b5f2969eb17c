/*
 * Counts placed objects per region and over the included area, and names one region for each
 * object. CountInRegions ranks every inclusion by its place in NamingOrder, then for each object
 * asks a locator made for this call whether the included area holds it. If it does, the object is
 * tallied in the whole and in every inclusion that holds it, and is filed under the holding region
 * of lowest rank.
 */
#include "core/regions/region_counts.h"

#include <algorithm>

namespace tintara {

namespace {

// Every call adds to objects. A non-negative category grows byCategory as needed, so category 3 on
// an empty tally leaves byCategory as {0, 0, 0, 1}.
void count(RegionTally& tally, int category)
{
    ++tally.objects;
    if (category < 0)
        return;
    const size_t c = static_cast<size_t>(category);
    if (tally.byCategory.size() <= c)
        tally.byCategory.resize(c + 1, 0);
    ++tally.byCategory[c];
}

} // namespace

std::vector<size_t> NamingOrder(const RegionSet& set)
{
    std::vector<size_t> order = set.inclusions();
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return set.areaPx(a) < set.areaPx(b); });
    return order;
}

RegionCounts CountInRegions(const RegionSet& set, const std::vector<PlacedObject>& objects)
{
    RegionCounts counts;
    counts.regions.resize(set.regions().size());
    counts.regionOf.assign(objects.size(), -1);
    counts.inIncluded.assign(objects.size(), false);
    const std::vector<size_t> order = NamingOrder(set);
    std::vector<size_t> rank(set.regions().size(), 0);
    for (size_t k = 0; k < order.size(); ++k)
        rank[order[k]] = k;
    RegionLocator locator = set.locator();
    std::vector<size_t> holding;
    for (size_t i = 0; i < objects.size(); ++i) {
        const PlacedObject& o = objects[i];
        if (!locator.included(o.x, o.y))
            continue;
        counts.inIncluded[i] = true;
        count(counts.included, o.category);
        locator.holding(o.x, o.y, holding);
        // order.size() stands for no region; an object held by none keeps regionOf -1.
        size_t named = order.size();
        for (size_t k : holding) {
            count(counts.regions[k], o.category);
            named = std::min(named, rank[k]);
        }
        if (named < order.size())
            counts.regionOf[i] = static_cast<int>(order[named]);
    }
    return counts;
}

} // namespace tintara
