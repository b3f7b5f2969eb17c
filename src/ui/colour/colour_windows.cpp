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

frmColor* objColor() { return qobject_cast<frmColor*>(FindWindowByKey("objColor")); }

frmPnt* objPnt() { return qobject_cast<frmPnt*>(FindWindowByKey("objPnt")); }

void ReturnToInsertAndMove() { sessionSignals().leaveColourWindows(); }

int MarkingOption() { return leadingInteger(settings().dia("cdCheckSetting")) == 1 ? 1 : 0; }

bool RebuildColourMap() { return programSession().rebuildColourModel(); }

void SetUnsortCaptions()
{
    appState().SortMethod = 0;
    sessionSignals().allowCalculation(false);
    sessionSignals().showUnsorted();
}

PaintSurface* SortWindowLinks::colourMap()
{
    frmPnt* map = objPnt();
    return map ? map->picPal2 : nullptr;
}

MapSquareColours SortWindowLinks::mapColours()
{
    frmPnt* map = objPnt();
    return map ? map->squareColours() : MapSquareColours{};
}

int SortWindowLinks::methodDiameter()
{
    frmColor* sort = objColor();
    return sort ? sort->methodDiameter() : -1;
}

void SortWindowLinks::refreshSquare()
{
    if (frmPnt* map = objPnt())
        map->RefreshSquare();
}

void SortWindowLinks::reselectSortTab()
{
    if (frmColor* sort = objColor())
        sort->reselectCurrentTab();
}

bool SortWindowLinks::sortWindowsOpen() { return objColor() && objPnt(); }

void SortWindowLinks::resetAfterClearAll()
{
    if (sortWindowsOpen())
        sessionSignals().showAllCleared();
}

void SortWindowLinks::showMapNumber(int label, ColorValue colour)
{
    if (frmPnt* map = objPnt()) {
        map->setNumberColour(label, colour);
        map->showNumberLabel(label, true);
    }
}

void SortWindowLinks::showTargetsOnMap(ColorValue numberColour)
{
    frmPnt* map = objPnt();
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
    map->picPal2->update();
}

void SortWindowLinks::showFirstTarget(ColorValue colour, bool onlySlot)
{
    sessionSignals().showFirstTarget(colour, onlySlot);
}

void SortWindowLinks::showMethodDiameter(int diameter)
{
    if (frmColor* sort = objColor())
        sort->setMethodDiameter(diameter);
}

void SortWindowLinks::showMapSquare(int square)
{
    if (frmPnt* map = objPnt())
        map->moveCursorTo(MapCursorOfNumber(square));
}

} // namespace tintara
