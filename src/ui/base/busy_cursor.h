#pragma once
// The hourglass for a slow step: shown while the object lives, so an early return or an
// exception cannot leave it stuck on the screen.
#include <QApplication>

namespace tintara {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace tintara
