#include "ui/colour/colour_windows.h"
#include "io/program/program_services.h"

#include "core/colour/colour_measures.h"
#include "core/colour/colour_model_rebuild.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "ui/base/session_signals.h"

#include <QKeyEvent>
#include <algorithm>
#include <QLabel>

namespace tintara {

SortMethodsWindow* sortMethodsWindow() { return qobject_cast<SortMethodsWindow*>(FindWindowByKey("objColor")); }

ColourMapWindow* colourMapWindow() { return qobject_cast<ColourMapWindow*>(FindWindowByKey("objPnt")); }

void ReturnToInsertAndMove() { sessionSignals().leaveColourWindows(); }

int MarkingOption() { return leadingInteger(settings().dia("cdCheckSetting")) == 1 ? 1 : 0; }

bool RebuildColourMap() { return programSession().rebuildColourModel(); }

void ShowUnsortedCaptions()
{
    appState().SortMethod = 0;
    sessionSignals().allowCalculation(false);
    sessionSignals().showUnsorted();
}

PaintSurface* SortWindowLinks::colourMap()
{
    ColourMapWindow* map = colourMapWindow();
    return map ? map->mapPicture : nullptr;
}

MapSquareColours SortWindowLinks::mapColours()
{
    ColourMapWindow* map = colourMapWindow();
    return map ? map->squareColours() : MapSquareColours{};
}

int SortWindowLinks::methodDiameter()
{
    SortMethodsWindow* sort = sortMethodsWindow();
    return sort ? sort->methodDiameter() : -1;
}

void SortWindowLinks::refreshSquare()
{
    if (ColourMapWindow* map = colourMapWindow())
        map->RepaintSquares();
}

void SortWindowLinks::reselectSortTab()
{
    if (SortMethodsWindow* sort = sortMethodsWindow())
        sort->reselectCurrentTab();
}

bool SortWindowLinks::sortWindowsOpen() { return sortMethodsWindow() && colourMapWindow(); }

void SortWindowLinks::resetAfterClearAll()
{
    if (sortWindowsOpen())
        sessionSignals().showAllCleared();
}

void SortWindowLinks::showMapNumber(int label, ColorValue colour)
{
    if (ColourMapWindow* map = colourMapWindow()) {
        map->setNumberColour(label, colour);
        map->showNumberLabel(label, true);
    }
}

void SortWindowLinks::showTargetsOnMap(ColorValue numberColour)
{
    ColourMapWindow* map = colourMapWindow();
    PaintSurface* surface = colourMap();
    if (!map || !surface)
        return;
    AppState& state = appState();
    const MapSquareColours squares = mapColours();
    const int live = std::min(state.LiveTargets, static_cast<int>(state.TargetColors.size()));
    map->hideNumberLabels();
    state.MapColors.clear();
    for (int k = 0; k < kMapSquares; ++k)
        PaintMapSquare(*surface, k, k < live ? state.TargetColors[static_cast<size_t>(k)] : 0, false, state.MapColors,
                       squares);
    state.MapColors.resize(static_cast<size_t>(live));
    for (int number = 1; number <= live; ++number)
        showMapNumber(number, numberColour);
    surface->refresh();
}

void SortWindowLinks::showFirstTarget(ColorValue colour, bool onlySlot)
{
    sessionSignals().showFirstTarget(colour, onlySlot);
}

void SortWindowLinks::showMethodDiameter(int diameter)
{
    if (SortMethodsWindow* sort = sortMethodsWindow())
        sort->setMethodDiameter(diameter);
}

void SortWindowLinks::showMapSquare(int square)
{
    if (ColourMapWindow* map = colourMapWindow())
        map->moveCursorTo(MapCursorOfNumber(square));
}

} // namespace tintara
