/*
 * Keeps ReaderItem values in a vector with a parallel vector of keys, so the same index in both
 * describes one entry, and Add, RemoveItem and Clear change both together. Callers use 1-based
 * positions, which are turned into 0-based indexes here. Key lookup is a linear search that
 * ignores case.
 */
#include "core/program/reader_items.h"

#include <algorithm>
#include <cctype>

namespace tintara {

namespace {

bool sameKey(const std::string& a, const std::string& b)
{
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF. Keys of different lengths never match, and "LEFT" equals "left".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

int ColourItemList::positionOf(const std::string& key) const
{
    // An empty key never matches. Items added without a key can only be reached by position, and
    // any number of them may share the empty key.
    if (key.empty())
        return -1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (sameKey(keys_[i], key))
            return static_cast<int>(i);
    }
    return -1;
}

bool ColourItemList::Add(const ReaderItem& item, const std::string& key)
{
    // Only a non-empty key can clash, so an item without a key is always appended.
    if (!key.empty() && positionOf(key) >= 0)
        return false;
    items_.push_back(item);
    keys_.push_back(key);
    return true;
}

ReaderItem& ColourItemList::Item(int index)
{
    if (!ItemExists(index))
        throw std::out_of_range("Subscript out of range");
    // Position 1 is items_[0].
    return items_[static_cast<size_t>(index - 1)];
}

const ReaderItem& ColourItemList::Item(int index) const
{
    // Reuses the non-const lookup. That lookup changes nothing, so the cast only lends access.
    return const_cast<ColourItemList*>(this)->Item(index);
}

ReaderItem& ColourItemList::Item(const std::string& key)
{
    const int pos = positionOf(key);
    if (pos < 0)
        throw std::out_of_range("Invalid procedure call or argument");
    return items_[static_cast<size_t>(pos)];
}

const ReaderItem& ColourItemList::Item(const std::string& key) const
{
    return const_cast<ColourItemList*>(this)->Item(key);
}

void ColourItemList::Clear()
{
    items_.clear();
    keys_.clear();
}

bool ColourItemList::RemoveItem(int index)
{
    if (!ItemExists(index))
        return false;
    // Both vectors are erased at the same index so that they stay parallel.
    items_.erase(items_.begin() + (index - 1));
    keys_.erase(keys_.begin() + (index - 1));
    return true;
}

bool ColourItemList::RemoveItem(const std::string& key)
{
    const int pos = positionOf(key);
    // positionOf is 0-based and RemoveItem(int) is 1-based, hence the +1. A missing key gives
    // false without calling it.
    return pos >= 0 && RemoveItem(pos + 1);
}

bool ColourItemList::ItemExists(int index) const { return index >= 1 && index <= Count(); }

bool ColourItemList::ItemExists(const std::string& key) const { return positionOf(key) >= 0; }

} // namespace tintara
