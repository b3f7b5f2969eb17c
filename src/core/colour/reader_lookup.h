#pragma once
// Lookup of reader items by sort-method tag ("ind8") and type (1..6) in the two reader lists.
// Values leave as text (formatReal) because they go unchanged into settings and setup files.
#include "core/program/reader_items.h"

#include <string>

namespace tintara {

// Fills both lists with one item per method 1..13 (outer) and type 1..6 (inner): 78 items each,
// in the same order, readerValue 0, borderHalf 1.
void InitReaderItems(LeftReaders& min, RightReaders& max);

bool SetLeftReaderValue(LeftReaders& min, const std::string& tag, int type, double value);
bool SetRightReaderValue(RightReaders& max, const std::string& tag, int type, double value);

// "0" when no item matches.
std::string LeftReaderValue(const LeftReaders& min, const std::string& tag, int type);
std::string RightReaderValue(const RightReaders& max, const std::string& tag, int type);

// Both sides of one type back to readerValue 0 and borderHalf 1.
void ClearTypeReaders(LeftReaders& min, RightReaders& max, const std::string& tag, int type);

// The half of the left border item; 1 when no item matches.
int16_t TypeHalf(const LeftReaders& min, const std::string& tag, int type);

// Sets the half on the left border item and on the right border item at the same position, so
// both sides always agree.
bool SetTypeHalf(LeftReaders& min, RightReaders& max, const std::string& tag, int type, int half);

} // namespace tintara
