#include "core/base/notices.h"

#include "core/base/numbers.h"

#include <iostream>

namespace tintara {

void StderrNoticeService::showErrorBox(const std::string& text) { std::cerr << "Error Message\n" << text << "\n"; }

int StderrNoticeService::showPositioned(const std::string& prompt, int, const std::string&, int, int, int)
{
    std::cerr << prompt << "\n";
    return kResultOk;
}

void NoticeService::standardPosition(int& left, int& top, int leftOffset) const
{
    standardMessagePosition(ScreenMetrics{}, left, top, leftOffset);
}

int NoticeService::showMessage(const std::string& prompt, int style, const std::string& title)
{
    int left = 0;
    int top = 0;
    standardPosition(left, top);
    return showPositioned(prompt, style, title.empty() ? applicationTitle() : title, left, top, 0);
}

std::string errorReportText(const std::string& moduleName, const std::string& procedureName,
                            long errorNumber, const std::string& errorDescription)
{
    return "Module Name:     \t" + moduleName + "\r" + "Procedure Name:  \t" + procedureName + "\r" +
           "Error Number:    \t" + std::to_string(errorNumber) + "\r" + "Error Message:   \t" + errorDescription;
}

void ReportError(NoticeService& notices, const std::string& moduleName, const std::string& procedureName,
                 long errorNumber, const std::string& errorDescription)
{
    notices.reportError(moduleName, procedureName, errorNumber, errorDescription);
}

void NoticeService::reportError(const std::string& moduleName, const std::string& procedureName, long errorNumber,
                                const std::string& errorDescription)
{
    showErrorBox(errorReportText(moduleName, procedureName, errorNumber, errorDescription));
}

int MsgBoxPos(NoticeService& notices, const std::string& prompt, int style, std::string& title, int left, int top,
              int timeoutMs)
{
    if (title.empty())
        title = notices.applicationTitle();
    return notices.showPositioned(prompt, style, title, left, top, timeoutMs);
}

int MsgBox(NoticeService& notices, const std::string& prompt, int style, const std::string& title)
{
    return notices.showMessage(prompt, style, title);
}

int ShowNotice(NoticeService& notices, const std::string& prompt, int style, int timeoutMs, int leftOffset)
{
    int left = 0;
    int top = 0;
    notices.standardPosition(left, top, leftOffset);
    std::string title;
    return MsgBoxPos(notices, prompt, style, title, left, top, timeoutMs);
}

void standardMessagePosition(const ScreenMetrics& screen, int& left, int& top, int leftOffset)
{
    const double widthTwips = static_cast<double>(screen.widthPx) * screen.twipsPerPixelX;
    const double heightTwips = static_cast<double>(screen.heightPx) * screen.twipsPerPixelY;
    left = roundToInt(widthTwips / 31.0 - leftOffset);
    top = roundToInt(heightTwips / 46.5);
}

void ClampRectToScreen(int& left, int& top, int& right, int& bottom, const ScreenMetrics& screen)
{
    const long long widthTwips = static_cast<long long>(screen.widthPx) * screen.twipsPerPixelX;
    const long long heightTwips = static_cast<long long>(screen.heightPx) * screen.twipsPerPixelY;
    const int screenW = static_cast<int>(intDiv(widthTwips, screen.twipsPerPixelX > 0 ? screen.twipsPerPixelX : 1));
    const int screenH = static_cast<int>(intDiv(heightTwips, screen.twipsPerPixelY > 0 ? screen.twipsPerPixelY : 1));
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    if (right > screenW) {
        left += screenW - right;
        right = screenW;
    }
    if (bottom > screenH) {
        top += screenH - bottom;
        bottom = screenH;
    }
}

} // namespace tintara
