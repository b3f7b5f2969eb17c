#pragma once
// Keeps every window with a title bar of the desktop's (dialogs, the help, the HTML view) fully on
// the screen when it opens, its title bar reachable: the desktop would otherwise put a dialog
// centred over a small tool window at the top of the screen with its title bar above the screen.
// The program's borderless tool windows place themselves and are left alone.
#include <QObject>

namespace tintara {

class OnScreenGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Watches the application's windows from now on (once): each framed window is fitted as soon as
// the events after its showing have run.
void InstallOnScreenGuard();

// Puts a window with a title bar where its frame lies on its screen (see FitFramedWindow); the
// frame is the desktop's where known, else estimated from another framed window of the program.
void FitOnScreen(QWidget* window);

} // namespace tintara
