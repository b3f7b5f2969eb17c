#include "core/colour/reader_lookup.h"

#include "core/base/numbers.h"

namespace tintara {

namespace {

// 1-based position of the first item of that tag (exact, case-sensitive) and type; 0 if none.
int findItem(const ColourItemList& list, const std::string& tag, int type)
{
    int pos = 0;
    for (const CColorItem& item : list) {
        ++pos;
        if (item.GroupItem == type && item.TabTag == tag)
            return pos;
    }
    return 0;
}

bool setParam(ColourItemList& list, const std::string& tag, int type, double value)
{
    const int pos = findItem(list, tag, type);
    if (pos == 0)
        return false;
    list.Item(pos).ParamColor = value;
    return true;
}

std::string getParam(const ColourItemList& list, const std::string& tag, int type)
{
    const int pos = findItem(list, tag, type);
    return formatReal(pos == 0 ? 0.0 : list.Item(pos).ParamColor);
}

void clearOne(ColourItemList& list, const std::string& tag, int type)
{
    const int pos = findItem(list, tag, type);
    if (pos == 0)
        return;
    list.Item(pos).ParamColor = 0;
    list.Item(pos).TypTab = 1;
}

} // namespace

void InitColorItems(CColorGroupMin& min, CColorGroupMax& max)
{
    min.Clear();
    max.Clear();
    for (int n = 1; n <= 13; ++n) {
        for (int t = 1; t <= 6; ++t) {
            CColorItem item;
            item.TabTag = "ind" + std::to_string(n);
            item.GroupItem = static_cast<int16_t>(t);
            item.TypTab = 1;
            item.ParamColor = 0;
            min.Add(item);
            max.Add(item);
        }
    }
}

bool SetParamMin(CColorGroupMin& min, const std::string& tag, int type, double value)
{
    return setParam(min, tag, type, value);
}

bool SetParamMax(CColorGroupMax& max, const std::string& tag, int type, double value)
{
    return setParam(max, tag, type, value);
}

std::string GetParamMin(const CColorGroupMin& min, const std::string& tag, int type)
{
    return getParam(min, tag, type);
}

std::string GetParamMax(const CColorGroupMax& max, const std::string& tag, int type)
{
    return getParam(max, tag, type);
}

void ClearParam(CColorGroupMin& min, CColorGroupMax& max, const std::string& tag, int type)
{
    clearOne(min, tag, type);
    clearOne(max, tag, type);
}

int16_t GetTypTab(const CColorGroupMin& min, const std::string& tag, int type)
{
    const int pos = findItem(min, tag, type);
    return pos == 0 ? int16_t{1} : min.Item(pos).TypTab;
}

bool SetTypTab(CColorGroupMin& min, CColorGroupMax& max, const std::string& tag, int type, int half)
{
    const int pos = findItem(min, tag, type);
    if (pos == 0)
        return false;
    min.Item(pos).TypTab = static_cast<int16_t>(half);
    if (max.ItemExists(pos))
        max.Item(pos).TypTab = static_cast<int16_t>(half);
    return true;
}

} // namespace tintara
