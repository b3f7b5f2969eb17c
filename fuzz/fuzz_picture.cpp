// A picture file through the reader the program and tintara-batch open pictures with (BMP, JPEG,
// GIF, ICO, WMF, PNG, TIFF). Built once
// per format (TINTARA_FUZZ_NAME names the file as a user's would be named); the reader goes by
// the content, so each target starts from a seed corpus of its format.
#include "io/picture/picture_file.h"
#include "io/picture/wmf_render.h"
#include "core/picture/picture_resolution.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's image plugins and fonts (WMF text) want an application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // Metafiles are drawn here, not in the bounded drawing process, so that the fuzzer sees what
    // the drawing library does; an input that keeps it busy shows as a timeout.
    tintara::DrawMetafilesInThisProcess(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tintara::PictureReadResult read = tintara::ReadPictureData(bytes, QStringLiteral(TINTARA_FUZZ_NAME));
    // The pixel size the file records, and the same bytes with one set.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const tintara::PictureResolution resolution = tintara::ReadPictureResolutionOfBytes(raw);
    (void)tintara::WithPictureResolution(raw, resolution.micronsPerPixel > 0 ? 0 : 0.25);
    if (read.ok()) {
        // A picture that was accepted is whole: every pixel can be read.
        const QImage& image = read.image;
        volatile unsigned sum = 0;
        for (int y = 0; y < image.height(); y += 7)
            sum = sum + image.pixel(image.width() - 1, y) + image.pixel(0, y);
    }
    return 0;
}
