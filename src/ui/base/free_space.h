#pragma once
// Putting a window that is about to be shown where it covers neither the main window's menu and
// tool buttons nor, where the screen has room, the program's other windows.
#include <QList>
#include <QRect>

class QWidget;

namespace tintara {

// Marks a surface (the main window's menu, its tool strip) that no window may be placed over. A
// surface at the top of its window keeps the window's title bar clear with it. The mark goes
// with the surface.
void KeepClear(QWidget* surface);

// The screen rectangles that are kept clear at the moment, of visible, not minimised windows.
QList<QRect> KeptClearAreas();

// Marks a surface as the user's work (the picture): a window that is placed goes over the part of
// it on view only where the screen has no other room. The mark goes with the surface.
void KeepInView(QWidget* surface);
// The parts of the marked surfaces on view at the moment, on the screen.
QList<QRect> WorkAreas();

// Moves the window from where its own rule put it (its current position) to the nearest free
// place on the screen (PlaceOnFreeSpace); the windows counted are the other registered windows
// that are shown and not minimised, except the ignored ones, and the work areas. Call it before showing the window,
// or after; its size stays.
void MoveToFreeSpace(QWidget* window, const QList<QWidget*>& ignored = {});

// Moves every shown window that lies over a kept area (the main window has moved under it) to the
// nearest free place.
void MoveOffKeptAreas();

// Puts a window that was placed earlier (a remembered position) back onto the screen's
// available area and off the kept areas when it would lie over them, moving it as little as
// possible; a window that lies clear of both stays where it is.
void KeepOnScreenAndClear(QWidget* window);

// Leaves a window that the user has dragged where its title strip lies on the screen, to be
// dragged again, and where it covers none of the kept areas, moving it as little as possible;
// below its strip the window may reach past the screen's edge.
void KeepDraggedWindowReachable(QWidget* window);

// Keeps a shown window that has just grown on the screen and clear of the kept areas, moving it
// as little as that needs (not at all while it lies on the screen and clear of them); the other
// shown tool windows whose title strips, by which they are dragged, it now covers move to the
// nearest free place. The ignored windows (one that moves along with it) stay.
void KeepGrownWindowClear(QWidget* window, const QList<QWidget*>& ignored = {});

// Names strip as the strip along the top of window by which it is dragged (a tool window's title
// strip). The mark goes with the window.
void MarkTitleStrip(QWidget* window, QWidget* strip);

// The strip along a window's top by which it is dragged: the marked title strip, a framed
// window's title bar; empty for a window with neither.
QRect TitleStripOf(const QWidget* window);

} // namespace tintara
