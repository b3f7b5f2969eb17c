#pragma once
// Lookup of reader items by sort-method tag ("ind8") and type (1..6) in the two reader lists.
// Values leave as text (formatReal) because they go unchanged into settings and setup files.
#include "core/program/reader_items.h"

#include <string>

namespace tintara {

// Fills both lists with one item per method 1..13 (outer) and type 1..6 (inner): 78 items each,
// in the same order, ParamColor 0, TypTab 1.
void InitColorItems(CColorGroupMin& min, CColorGroupMax& max);

bool SetParamMin(CColorGroupMin& min, const std::string& tag, int type, double value);
bool SetParamMax(CColorGroupMax& max, const std::string& tag, int type, double value);

// "0" when no item matches.
std::string GetParamMin(const CColorGroupMin& min, const std::string& tag, int type);
std::string GetParamMax(const CColorGroupMax& max, const std::string& tag, int type);

// Both sides of one type back to ParamColor 0 and TypTab 1.
void ClearParam(CColorGroupMin& min, CColorGroupMax& max, const std::string& tag, int type);

// The half of the left border item; 1 when no item matches.
int16_t GetTypTab(const CColorGroupMin& min, const std::string& tag, int type);

// Sets the half on the left border item and on the right border item at the same position, so
// both sides always agree.
bool SetTypTab(CColorGroupMin& min, CColorGroupMax& max, const std::string& tag, int type, int half);

} // namespace tintara
