#pragma once
// How long image operations report how far they have come: a value for the progress bar and a
// text for the status bar, plus the short wait some operations make at their end. The window
// that owns the operation implements it; a null sink means nobody is watching.
#include <string>

namespace tintara {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setProgressValue(double value) = 0;
    virtual void setProgressText(const std::string& text) = 0;
    // Waits while the user interface keeps running; the default waits with Pause.
    virtual void waitSeconds(int seconds);
};

// The status text runs of spaces: convolution and rank filters use the shorter one.
inline constexpr int kProgressSpaces = 53;
inline constexpr int kFilterProgressSpaces = 52;

// "Progressing:", the spaces, the whole percentage and "%".
std::string ProgressText(long long percent, int spaces = kProgressSpaces);
// What the status bar shows when nothing runs.
std::string IdleProgressText();

} // namespace tintara
