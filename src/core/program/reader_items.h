#pragma once
// The two lists of reader items: left border readers (LeftReaders) and right border readers
// (RightReaders). They behave as a keyed collection: items are appended, optionally under a
// key (keys compare without regard to case and must be unique), and reached by 1-based position
// or by key. Items are held by value; Item() gives a reference that stays valid until the list
// changes shape (Add, RemoveItem, Clear).
#include "core/program/reader_item.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tintara {

class ColourItemList {
public:
    using iterator = std::vector<ReaderItem>::iterator;
    using const_iterator = std::vector<ReaderItem>::const_iterator;

    // Appends the item, under key when it is not empty. A key already in use is refused: the
    // list is left unchanged and the result is false.
    bool Add(const ReaderItem& item, const std::string& key = {});

    // Throws std::out_of_range when the position or key is not in the list.
    ReaderItem& Item(int index);
    const ReaderItem& Item(int index) const;
    ReaderItem& Item(const std::string& key);
    const ReaderItem& Item(const std::string& key) const;

    int Count() const { return static_cast<int>(items_.size()); }
    void Clear();
    // Returns false when there is nothing at that position or under that key.
    bool RemoveItem(int index);
    bool RemoveItem(const std::string& key);
    bool ItemExists(int index) const;
    bool ItemExists(const std::string& key) const;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    int positionOf(const std::string& key) const; // 0-based, -1 when missing

    std::vector<ReaderItem> items_;
    std::vector<std::string> keys_; // parallel to items_, empty for items added without a key
};

class LeftReaders : public ColourItemList {};
class RightReaders : public ColourItemList {};

} // namespace tintara
