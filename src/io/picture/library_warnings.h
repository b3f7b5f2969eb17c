#pragma once
// What the decoding libraries say on the error stream names the picture being read: libtiff,
// under Qt's TIFF reader, writes its warnings and errors there itself, and a line such as
// "JPEGLib: Warning, Corrupt JPEG data" would otherwise leave the user to guess which picture of a
// run it was about.
#include <QString>

#include <string>

namespace tintara {

// Names the picture this thread reads while it lives; the outermost one counts.
class PictureBeingRead {
public:
    explicit PictureBeingRead(const QString& name);
    ~PictureBeingRead();
    PictureBeingRead(const PictureBeingRead&) = delete;
    PictureBeingRead& operator=(const PictureBeingRead&) = delete;

private:
    bool outermost_ = false;
};

// The line a library's message becomes while picture is being read: "PROGRAM: warning: PICTURE:
// MODULE: TEXT" (or "error"). For the tests.
std::string NamedLibraryMessage(const std::string& picture, bool error, const char* module, const std::string& text);

} // namespace tintara
