#include "ui/targets/small_tool_place.h"

#include "ui/base/window_registry.h"
#include "ui/base/twips.h"

#include <QWidget>

namespace tintara {

void PlaceBesideMainWindow(QWidget* window, int leftOffsetTwips)
{
    const QWidget* main = FindWindowByKey("objLumiview");
    const bool maximised = main && main->isMaximized();
    const int left = (main ? main->x() : 0) + TwipsToPixelsX(leftOffsetTwips);
    const int top = maximised ? TwipsToPixelsY(1000) : 0;
    window->adjustSize();
    window->move(left, top);
}

} // namespace tintara
