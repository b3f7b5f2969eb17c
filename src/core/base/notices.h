#pragma once
// The seam between the program's logic and whatever answers the user: the error box, the
// positioned notice, questions and file dialogs. Core code is handed the service to report
// through and calls the free functions below with it; the desktop program's service shows real
// boxes, tests use a scripted one, the command-line tool one that collects what would be shown.
#include <string>
#include <vector>

namespace tintara {

// Message-box styles used by the program (OK button with one icon).
enum MsgStyle : int { kMsgCritical = 16, kMsgExclamation = 48, kMsgInformation = 64 };
// Button results of a standard message box.
enum MsgResult : int { kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

struct FileDialogRequest {
    std::string title;
    std::string initialPath;   // a folder or a file
    std::string filter;        // "Setup files (*.ini)|*.ini|All files (*.*)|*.*" style, "|" separated
    int filterIndex = 1;       // 1-based
};

struct FileDialogAnswer {
    bool accepted = false;
    std::string path;
    int filterIndex = 1;
};

class NoticeService {
public:
    virtual ~NoticeService() = default;
    // Modal information box titled "Error Message" with the given text; returns when closed.
    virtual void showErrorBox(const std::string& text) = 0;
    // A failed procedure's error: by default the error box with its four lines (errorReportText).
    // A service that keeps errors as data takes the parts as they are.
    virtual void reportError(const std::string& moduleName, const std::string& procedureName, long errorNumber,
                             const std::string& errorDescription);
    // Modal box placed with its top-left corner at (left, top), clamped to the screen, closing
    // itself after timeoutMs (never when <= 0). Returns the button result.
    virtual int showPositioned(const std::string& prompt, int style, const std::string& title,
                               int left, int top, int timeoutMs) = 0;
    // Ordinary centred questions, title "Information" unless given.
    virtual bool askYesNo(const std::string& prompt, const std::string& title) = 0;
    virtual bool askOkCancel(const std::string& prompt, const std::string& title) = 0;
    // A question whose Yes (OK with okCancel) throws work away: asked as above, but with No
    // (Cancel) the answer Enter gives, so a key pressed in haste keeps the work.
    virtual bool askToDiscard(const std::string& prompt, const std::string& title, bool okCancel)
    {
        return okCancel ? askOkCancel(prompt, title) : askYesNo(prompt, title);
    }
    virtual FileDialogAnswer openFileDialog(const FileDialogRequest& request) = 0;
    virtual FileDialogAnswer saveFileDialog(const FileDialogRequest& request) = 0;
    // An ordinary centred box with an OK button and one icon; by default shown like a notice at
    // the standard position without a timeout.
    virtual int showMessage(const std::string& prompt, int style, const std::string& title);
    // The title an empty notice title is replaced with.
    virtual std::string applicationTitle() const { return "Tintara"; }
    // The standard message position in pixels (left = screen width in twips / 31 - 130,
    // top = screen height in twips / 46.5, each rounded); leftOffset replaces the 130.
    virtual void standardPosition(int& left, int& top, int leftOffset = 130) const;
};

// Writes what would be shown to the error stream and answers "no" / "cancel", so nothing ever
// blocks: the service of a state that was given none.
class StderrNoticeService : public NoticeService {
public:
    void showErrorBox(const std::string& text) override;
    int showPositioned(const std::string& prompt, int style, const std::string& title, int left, int top,
                       int timeoutMs) override;
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    bool askOkCancel(const std::string&, const std::string&) override { return false; }
    FileDialogAnswer openFileDialog(const FileDialogRequest&) override { return {}; }
    FileDialogAnswer saveFileDialog(const FileDialogRequest&) override { return {}; }
};

// The text of the error box: four labelled lines separated by carriage returns.
std::string errorReportText(const std::string& moduleName, const std::string& procedureName,
                            long errorNumber, const std::string& errorDescription);

// Shows the error box for a failed procedure and returns.
void ReportError(NoticeService& notices, const std::string& moduleName, const std::string& procedureName, long errorNumber,
                 const std::string& errorDescription);

// Positioned notice. An empty title is replaced by the application title, and title then holds it.
int MsgBoxPos(NoticeService& notices, const std::string& prompt, int style, std::string& title, int left, int top, int timeoutMs);

// The ordinary centred message box (OK button, the style's icon).
int MsgBox(NoticeService& notices, const std::string& prompt, int style, const std::string& title = std::string());

// The standard positioned notice: empty title, standard position, the given timeout.
int ShowNotice(NoticeService& notices, const std::string& prompt, int style = kMsgInformation, int timeoutMs = 4000, int leftOffset = 130);

// Screen geometry for the twips formulas: size in pixels and twips per pixel.
struct ScreenMetrics {
    int widthPx = 1024;
    int heightPx = 768;
    int twipsPerPixelX = 15;
    int twipsPerPixelY = 15;
};

// The standard message position computed from screen metrics.
void standardMessagePosition(const ScreenMetrics& screen, int& left, int& top, int leftOffset = 130);

// Moves the rectangle (screen pixels) so that it lies on the screen, in the documented order:
// left, top, then right and bottom, so a box larger than the screen ends flush right/bottom.
void ClampRectToScreen(int& left, int& top, int& right, int& bottom, const ScreenMetrics& screen);

// Error numbers used by the program's own failures (the way a runtime would number them).
enum ErrorNumber : long {
    kErrDivisionByZero = 11,
    kErrSubscriptOutOfRange = 9,
    kErrOverflow = 6,
    kErrFileNotFound = 53,
    kErrPathNotFound = 76,
    kErrDiskFull = 61,
    kErrPermissionDenied = 70,
    kErrBadFileFormat = 321,
    kErrOutOfMemory = 7,
    kErrInvalidProcedureCall = 5,
};

} // namespace tintara
