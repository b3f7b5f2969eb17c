#pragma once
// The notice service of the desktop program: real message boxes and file dialogs.
#include "core/base/notices.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QScreen;

namespace tintara {

// "Setup files (*.ini)|*.ini|All files|*.*" as Qt name filters: one "description (patterns)" per
// pair, patterns separated by blanks.
QStringList dialogNameFilters(const std::string& filter);

// The twips formulas' view of a screen: its size in pixels and 1440 / logical DPI twips per pixel.
ScreenMetrics screenMetrics(const QScreen* screen);

// A message box whose top-left corner goes to a requested point of the screen when it is first
// shown, moved back onto the screen it is on if it would reach past an edge.
class PositionedMessageBox : public QMessageBox {
    Q_OBJECT
public:
    PositionedMessageBox(const QPoint& requested, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPoint requested_;
    bool placed_ = false;
};

class QtNoticeService : public NoticeService {
public:
    QtNoticeService() = default;
    ~QtNoticeService() override;
    QtNoticeService(const QtNoticeService&) = delete;
    QtNoticeService& operator=(const QtNoticeService&) = delete;

    void showErrorBox(const std::string& text) override;
    int showPositioned(const std::string& prompt, int style, const std::string& title, int left, int top,
                       int timeoutMs) override;
    bool askYesNo(const std::string& prompt, const std::string& title) override;
    bool askOkCancel(const std::string& prompt, const std::string& title) override;
    bool askToDiscard(const std::string& prompt, const std::string& title, bool okCancel) override;
    FileDialogAnswer openFileDialog(const FileDialogRequest& request) override;
    FileDialogAnswer saveFileDialog(const FileDialogRequest& request) override;
    void standardPosition(int& left, int& top, int leftOffset = 130) const override;

    // The positioned box on the screen and its auto-close timer; null when there is none. The
    // timer belongs to its box and goes with it, so it can never close a later box.
    QMessageBox* positionedBox() const { return box_; }
    QTimer* autoCloseTimer() const { return timer_; }
    // What the timer does when it runs out: closes its box as if the user had, then stops. The
    // click the user was aiming at the box's button would land on whatever lay under it (the
    // picture, where it places a target): for kVanishedBoxGuardMs a press where the box was goes
    // nowhere, and its release with it.
    void fireAutoClose();
    static constexpr int kVanishedBoxGuardMs = 1000;
    // Whether presses where a vanished box was are going nowhere now, and the end of that time.
    bool guardingClicks() const;
    void endClickGuard();

private:
    class ClickGuard;
    FileDialogAnswer runFileDialog(const FileDialogRequest& request, bool save);
    void closeBox();

    QPointer<PositionedMessageBox> box_;
    QPointer<QTimer> timer_;
    QPointer<ClickGuard> guard_;
};

} // namespace tintara
