/*
 * Keeps two reader lists, left and right, whose items are addressed by method tag and type. Every
 * public call first finds its item with a linear search that returns a 1-based position, then
 * reads or writes that item. Values go in as doubles and come out as text through formatReal. A
 * missing item reads as "0", and a set reports false. The border half is read from the left list
 * only. SetTypeHalf copies the half to the right item at the same position, which relies on
 * InitReaderItems having filled both lists in the same order.
 */
#include "core/colour/reader_lookup.h"

#include "core/base/numbers.h"

namespace tintara {

namespace {

// 1-based position of the first item of that tag (exact, case-sensitive) and type; 0 if none.
int findItem(const ColourItemList& list, const std::string& tag, int type)
{
    // The count goes up before the comparison, so the first item is position 1 and 0 stays free
    // for "not found". In InitReaderItems order, "ind2" type 3 sits at (2-1)*6+3 = 9.
    int pos = 0;
    for (const ReaderItem& item : list) {
        ++pos;
        if (item.typeNumber == type && item.methodTag == tag)
            return pos;
    }
    return 0;
}

bool setParam(ColourItemList& list, const std::string& tag, int type, double value)
{
    const int pos = findItem(list, tag, type);
    if (pos == 0)
        return false;
    list.Item(pos).readerValue = value;
    return true;
}

std::string getParam(const ColourItemList& list, const std::string& tag, int type)
{
    const int pos = findItem(list, tag, type);
    // An unmatched tag also formats 0.0, so a caller cannot tell a missing item from one that
    // holds 0.
    return formatReal(pos == 0 ? 0.0 : list.Item(pos).readerValue);
}

void clearOne(ColourItemList& list, const std::string& tag, int type)
{
    const int pos = findItem(list, tag, type);
    if (pos == 0)
        return;
    list.Item(pos).readerValue = 0;
    // The half goes back to 1, the same default that InitReaderItems gives.
    list.Item(pos).borderHalf = 1;
}

} // namespace

void InitReaderItems(LeftReaders& min, RightReaders& max)
{
    min.Clear();
    max.Clear();
    for (int n = 1; n <= 13; ++n) {
        for (int t = 1; t <= 6; ++t) {
            ReaderItem item;
            item.methodTag = "ind" + std::to_string(n);
            item.typeNumber = static_cast<int16_t>(t);
            item.borderHalf = 1;
            item.readerValue = 0;
            min.Add(item);
            max.Add(item);
        }
    }
}

bool SetLeftReaderValue(LeftReaders& min, const std::string& tag, int type, double value)
{
    return setParam(min, tag, type, value);
}

bool SetRightReaderValue(RightReaders& max, const std::string& tag, int type, double value)
{
    return setParam(max, tag, type, value);
}

std::string LeftReaderValue(const LeftReaders& min, const std::string& tag, int type)
{
    return getParam(min, tag, type);
}

std::string RightReaderValue(const RightReaders& max, const std::string& tag, int type)
{
    return getParam(max, tag, type);
}

void ClearTypeReaders(LeftReaders& min, RightReaders& max, const std::string& tag, int type)
{
    clearOne(min, tag, type);
    clearOne(max, tag, type);
}

int16_t TypeHalf(const LeftReaders& min, const std::string& tag, int type)
{
    const int pos = findItem(min, tag, type);
    return pos == 0 ? int16_t{1} : min.Item(pos).borderHalf;
}

bool SetTypeHalf(LeftReaders& min, RightReaders& max, const std::string& tag, int type, int half)
{
    const int pos = findItem(min, tag, type);
    if (pos == 0)
        return false;
    min.Item(pos).borderHalf = static_cast<int16_t>(half);
    // The position found in the left list is reused on the right list. If the right list is
    // shorter, only the left half changes and the call still returns true.
    if (max.ItemExists(pos))
        max.Item(pos).borderHalf = static_cast<int16_t>(half);
    return true;
}

} // namespace tintara
