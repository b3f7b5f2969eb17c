#pragma once
// The colour types of a sort method and the test whether a target belongs to one.
//
// A type is defined by two readers (left and right border colour). From them each type gets the
// ranges its test compares with, all inclusive at both ends; an empty reader takes part as the
// unset colour with reader value 0. Types are tried from 1 to 6. Under methods 2 and 8 a record
// is never used up, so a target may count for several types; under every other method a record
// that passes is used up and its target counts once, for the lowest type that accepts it.
#include "core/program/reader_items.h"
#include "core/base/notices.h"
#include "core/colour/colour_math.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace tintara {

// The reader colours of the six types as the Sort methods window holds them (index 0 = type 1);
// kUnsetColor marks an empty reader.
struct ReaderColours {
    std::array<ColorValue, 6> left{kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
    std::array<ColorValue, 6> right{kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
};

struct TypeRange {
    double low = 0, high = 0;          // stored reader values
    ColorValue lowColour = 0, highColour = 0;    // reader colour values as integers
    double shareLow = 0, shareHigh = 0; // red, green or blue share of the reader colours
    double sLow = 0, sHigh = 0;
    double lLow = 0, lHigh = 0;
    int half = 1;
    // At least one reader is set: a type whose boxes are both empty takes no target.
    bool defined = true;
};

// Ranges of type 1..6, and of all six (index 0..5). Throws ColourMathError for a black reader
// under a share method.
TypeRange ComputeTypeRange(int method, int type, const ReaderColours& readers, const LeftReaders& min,
                           const RightReaders& max);
std::array<TypeRange, 6> ComputeTypeRanges(int method, const ReaderColours& readers, const LeftReaders& min,
                                           const RightReaders& max);

// Does the record (of a target with that colour) pass the test of a type?
bool TypeAccepts(int method, const TypeRange& range, const std::string& record, ColorValue colour);

class RecordPool;
// The same test of the pool's record at index, reading each of the record's numbers only the
// first time any type's test asks for it.
bool TypeAccepts(int method, const TypeRange& range, const RecordPool& pool, int index, ColorValue colour);

// The records of one calculation with the used-up marks.
class RecordPool {
public:
    explicit RecordPool(const std::vector<std::string>& records) : records_(records), used_(records.size(), false) {}
    // First record not used up whose field 1 is the colour; -1 when there is none. The records
    // are grouped by field 1 on the first call, so that each call looks at its colour's records
    // only, past the ones used up before.
    int findByColour(ColorValue colour) const;
    // First record not used up whose field 2 equals the S of the colour (normalised); -1 if none.
    int findBySaturation(ColorValue colour) const;
    const std::string& record(int index) const { return records_[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(records_.size()); }
    bool used(int index) const { return used_[static_cast<size_t>(index)]; }
    void useUp(int index) { used_[static_cast<size_t>(index)] = true; }

    // A record's numbers as the type tests compare them, each read from its text once: field 0
    // and field 2 normalised, field 5 as it reads, and the lightness of its colour normalised.
    double value(int index) const;
    double saturation(int index) const;
    double half(int index) const;
    double lightness(int index) const;

private:
    // The records of one field 1 text in order, and how many of the first are known used up.
    struct ColourRecords {
        std::vector<int> indices;
        size_t skipped = 0;
    };
    const std::vector<std::string>& records_;
    std::vector<bool> used_;
    struct Measures {
        double value = 0, saturation = 0, half = 0, lightness = 0;
        bool hasValue = false, hasSaturation = false, hasHalf = false, hasLightness = false;
    };
    mutable std::vector<Measures> measures_;
    Measures& measures(int index) const;
    mutable bool byColourBuilt_ = false;
    mutable std::unordered_map<std::string, ColourRecords> byColour_;
};

// Methods 2 and 8 never use records up.
bool methodUsesUpRecords(int method);

// Tests a target of the given colour against one type: finds its record (by S under method 8,
// otherwise by colour) and, when it passes and the method uses records up, uses it up.
bool TargetInType(int method, const TypeRange& range, ColorValue colour, RecordPool& pool);

// True (after a warning box) when a type has only one of its two readers.
bool WarnIfReaderMissing(NoticeService& notices, const ReaderColours& readers);

// Recomputes the half of every type of the method from its readers and the balance border; stops
// at the first type without a left reader. Without noMessages a half-defined type stops it first.
// Throws ColourMathError for a reader where the method's split measure is undefined.
// Returns where the balance border falls: the index of the last half-1 type, counted from 0 (0 when
// none is in half 1); -1 when a half-defined type stopped it.
int AssignTypeHalves(NoticeService& notices, bool noMessages, int method, const ReaderColours& readers, double border,
                     LeftReaders& min, RightReaders& max);

// True when no type is defined (no left reader colour and no stored left value); with showMessage
// the user is told to pick colours first.
bool NoReadersDefined(NoticeService& notices, bool showMessage, int method, const ReaderColours& readers, const LeftReaders& min);

// Does a newly picked colour already lie inside the range of a type other than currentType (0..5)?
// Errors are reported and give false.
bool ColourInOtherType(NoticeService& notices, ColorValue colour, int method, int currentType, const ReaderColours& readers,
                          double border, const std::vector<std::string>& records, LeftReaders& min,
                          RightReaders& max);

} // namespace tintara
