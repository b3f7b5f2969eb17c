/*
 * Installs libtiff warning and error handlers once per process. While a PictureBeingRead scope is
 * alive on a thread, each message from that thread becomes one stderr line naming the program and
 * the picture. Outside such a scope, messages pass to the handlers that were installed before.
 */
#include "io/picture/library_warnings.h"

#include <tiffio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tintara {

namespace {

// Per thread, so pictures read at the same time on different threads are each named correctly.
thread_local std::string currentPicture;
thread_local bool reading = false;

TIFFErrorHandler previousWarning = nullptr;
TIFFErrorHandler previousError = nullptr;

void say(bool error, TIFFErrorHandler previous, const char* module, const char* format, va_list arguments)
{
    if (!reading) {
        // Not one of ours (a slide library's, say): as it was.
        if (previous)
            previous(module, format, arguments);
        return;
    }
    char text[1024];
    // A message longer than 1023 characters is cut short.
    std::vsnprintf(text, sizeof text, format, arguments);
    const std::string line = NamedLibraryMessage(currentPicture, error, module, text) + "\n";
    std::fputs(line.c_str(), stderr);
}

void warned(const char* module, const char* format, va_list arguments) { say(false, previousWarning, module, format, arguments); }
void failed(const char* module, const char* format, va_list arguments) { say(true, previousError, module, format, arguments); }

std::once_flag installed;

} // namespace

std::string NamedLibraryMessage(const std::string& picture, bool error, const char* module, const std::string& text)
{
    // Picture "a.tif" and module "TIFFReadDirectory" give "PROG: warning: a.tif:
    // TIFFReadDirectory: text".
    std::string line = std::string(program_invocation_short_name) + (error ? ": error: " : ": warning: ") + picture + ": ";
    if (module && *module)
        line += std::string(module) + ": ";
    return line + text;
}

PictureBeingRead::PictureBeingRead(const QString& name)
{
    // call_once: the handlers are set once across all threads, and the ones they replace are kept
    // to pass messages on to.
    std::call_once(installed, [] {
        previousWarning = TIFFSetWarningHandler(warned);
        previousError = TIFFSetErrorHandler(failed);
    });
    // An inner scope keeps the outer name; its outermost_ stays false, so its destructor changes
    // nothing.
    if (reading)
        return;
    outermost_ = true;
    reading = true;
    currentPicture = name.toStdString();
}

PictureBeingRead::~PictureBeingRead()
{
    if (!outermost_)
        return;
    reading = false;
    currentPicture.clear();
}

} // namespace tintara
