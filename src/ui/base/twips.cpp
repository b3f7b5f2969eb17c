#include "ui/base/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace tintara {

namespace {
int twipsPerPixel(bool horizontal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    const int tpp = dpi > 0 ? static_cast<int>(1440.0 / dpi + 0.5) : 15;
    return tpp > 0 ? tpp : 15;
}
} // namespace

int TwipsPerPixelX() { return twipsPerPixel(true); }
int TwipsPerPixelY() { return twipsPerPixel(false); }

} // namespace tintara
