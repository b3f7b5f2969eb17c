#pragma once
// The open Sort methods and Targets colour windows as a test finds them (nullptr when not open).
#include "ui/base/window_registry.h"
#include "ui/colour/colour_map_window.h"
#include "ui/colour/sort_methods_window.h"

namespace tintara {

inline SortMethodsWindow* sortMethodsWindow() { return qobject_cast<SortMethodsWindow*>(FindWindowByKey("objColor")); }

inline ColourMapWindow* colourMapWindow() { return qobject_cast<ColourMapWindow*>(FindWindowByKey("objPnt")); }

} // namespace tintara
