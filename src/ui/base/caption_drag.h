#pragma once
// Moving a borderless window by dragging one of its surfaces with the left button. A press alone
// moves nothing: the drag starts once the pointer has moved the system's drag distance with the
// button held, so a plain click never hands the window to the window system (which, given a
// window after the button is up, keeps it on the pointer until the next click). The window system
// then moves the window where it can; where it cannot, or takes the request and leaves the window
// where it was, the window follows the mouse until the button is let go. However a move ends, the
// window is left with its title strip on the screen and clear of the main window's menu and tool
// buttons.
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace tintara {

class CaptionDrag : public QObject {
    Q_OBJECT
public:
    // Installs a drag on surface (owned by surface) that moves surface's window.
    static void install(QWidget* surface);
    // Replaces the request that hands a window to the window system (DragWindowByCaption) for
    // every drag; nullptr restores it. Tests use it to stand in for window managers.
    using HandOver = bool (*)(QWidget* window);
    static void setHandOver(HandOver handOver);
    // True from the press on a surface until the button is let go or the move ends. A window
    // system that moves the window holds the keyboard and the pointer meanwhile, so the program
    // looks inactive; the window must not be hidden then, or the window system drops the move.
    static bool inProgress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CaptionDrag(QWidget* surface);
    void press();
    // The pointer went far enough with the button held: the window starts to move.
    void startMoving();
    void finish();
    void applicationStateChanged(Qt::ApplicationState state);

    QWidget* surface_;
    bool pressed_ = false;    // the left button went down on the surface and is still held
    bool moving_ = false;     // the pointer went far enough: the window moves
    bool handedOver_ = false; // the window system was asked to move the window
    bool leftProgram_ = false; // the program went inactive while the window system moved it
    QPoint pressedAt_;        // where the button went down, on the screen
    QPoint offset_;           // from the window's outer top-left to the pointer
    QPoint start_;            // where the window was when it last moved
};

} // namespace tintara
