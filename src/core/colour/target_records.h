#pragma once
// The target records of the current sort method and the order of the targets on the colour map.
//
// A record is one text per target kept, fields separated by "~":
//   methods with halves:    value ~ colour ~ S ~ L ~ ID ~ half ~ value ~ S+L ~ True
//   methods without halves: value ~ colour ~ S ~ L ~ ID ~ value ~ S+L ~ True
// Numbers are written with up to 15 significant digits; a reader of a field takes a decimal comma
// for a point (a uniquified field is written with one).
#include "core/program/app_state.h"

#include <functional>
#include <string>
#include <vector>

namespace tintara {

inline constexpr int kRecordSeparator = 126; // "~"

// Field n (0-based) of text; separator code 0 means "#". "" when the text has fewer fields.
std::string GetField(const std::string& text, int n, int separatorCode);
// The number in field n of a record (decimal comma read as a point); 0 when there is none.
double RecordNumber(const std::string& record, int n);
// The record with field n replaced; a record with fewer fields is returned unchanged.
std::string ReplaceField(const std::string& record, int n, const std::string& value, char separator = '~');

// Sorts list[first..last] ascending in place around random pivots; ties in any order.
void QuickSortDbl(std::vector<double>& list, int first, int last);
void ReverseList(std::vector<double>& list);

// Makes equal numbers in field f distinct: the first occurrence stays, later ones in list order
// become v + 1E-15, v + 2E-15, ... so that sorting by the field keeps their list order.
void SeparateEqualValues(std::vector<std::string>& records, int field);

struct SortLists {
    std::vector<double> ParamValues;
    std::vector<std::string> TargetRecords;
    std::vector<double> SortedValues;
};

// Appends to lists the record of every target colour that is not black (white is taken as
// 16777214). Throws ColourMathError where the method's value is undefined (B = 0 under GB); the
// records built before it stay.
void BuildTargetRecords(const std::vector<ColorValue>& targetColors, int method, double border, SortLists& lists,
                        const std::function<void()>& betweenTargets = {});

// Splits the records at the border by field 0 (below it: group A) and puts the numbers of field
// sortField of each group, sorted for the method, into SortedValues: group A, the separator for
// methods with halves, group B. Zero values are dropped.
std::vector<double> SplitAndSortValues(const std::vector<std::string>& records, int sortField, int method, double border);

// Orders the records for the map: fills SortedValues (and uniquifies field 3 for the methods
// ordered by L).
void OrderForMap(int method, double border, SortLists& lists);

// Both steps; lists are replaced. Throws as BuildTargetRecords does, leaving what was built.
void BuildSortLists(const std::vector<ColorValue>& targetColors, int method, double border, SortLists& lists,
                    const std::function<void()>& betweenTargets = {});

} // namespace tintara
