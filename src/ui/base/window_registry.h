#pragma once
// Finding, showing, hiding and minimising the program's windows by key. Every window of the
// program enters the registry when it loads and leaves it when it unloads; a key finds the
// registered window that bears the key's caption, or that was given the key.
#include "core/base/window_keys.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <string_view>

class QWidget;

namespace tintara {

// Registers a loaded window; it leaves the registry when it is destroyed or unregistered.
void RegisterWindow(QWidget* window);
void UnregisterWindow(QWidget* window);

// Every registered window, oldest first.
QList<QWidget*> RegisteredWindows();

// The registered windows that bear exactly this caption, oldest first.
QList<QWidget*> WindowsWithCaption(const QString& caption);
// The first registered window bearing the key's caption or given the key with SetWindowKey;
// nullptr when none or the key is unknown.
QWidget* FindWindowByKey(std::string_view key);
// Lets the key find the window whatever caption it bears (a window that names its picture).
void SetWindowKey(QWidget* window, std::string_view key);

bool IsWindowOpen(std::string_view key);

// Applies a show command (kSwHide, kSwShow, kSwMinimize) to the window, or when window is nullptr
// to the window found by the key's caption; a key whose window is not open does nothing.
void ShowWindowByKey(std::string_view key, int command, QWidget* window = nullptr);

// The object name of the help window, which floats with the tool windows.
inline constexpr const char* kHelpWindowName = "helpWindow";

// Applies the command to every tool window (never the main window), the auto-detect windows one
// by one, and the help window.
void ShowToolWindows(int command);

// Who is in front: a window of the program, no window at all (the window manager gave the focus
// to nothing, as some do when a box closes or the desktop is clicked), or another application.
enum class Foreground { Program, Nobody, Other };
// Under X11 the window manager's active window decides; elsewhere whether the program is active.
Foreground ProgramForeground();

// The caption of the active window of the program, or with topLevel of its outermost parent;
// the empty text when none of the program's windows is active.
QString ForegroundCaption(bool topLevel);
QString GetCaptionOf(const QWidget* window);

// Puts the window into the top-most layer or takes it out, keeping its place, size and visibility.
void SetTopMost(QWidget* window, bool topMost);

// Hands the window to the window system to be moved with the mouse until the button is released;
// only while the button is held, or the window system keeps the window on the pointer until the
// next click. False when the window system cannot do that; the caller then moves the window itself.
bool DragWindowByCaption(QWidget* window);

// Taken before a box or dialog of the program opens: remembers the window that was active, the one
// whose action caused the box, or else the main window, and makes it active again when the box
// has closed. Window managers that give the focus to nothing when a box closes would otherwise
// leave the program inactive, and its tool windows hidden, until the user clicked a window.
class ActivationReturn {
public:
    ActivationReturn();
    ~ActivationReturn();
    ActivationReturn(const ActivationReturn&) = delete;
    ActivationReturn& operator=(const ActivationReturn&) = delete;

private:
    QPointer<QWidget> cause_;
};

} // namespace tintara
