// JPEG, PNG and uncompressed TIFF files are decoded from the file a block at a time, checked for
// completeness as they stream: the same pixels and the same messages as their bytes read whole,
// and at large sizes no more memory than the picture itself.
#include "io/picture/picture_file.h"
#include "support/damaged_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace tintara;
using namespace tintara::testing;

namespace {

QByteArray encoded(const QImage& image, const char* format, int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (compression >= 0)
        writer.setCompression(compression);
    if (QByteArray(format) == "jpeg")
        writer.setQuality(100);
    if (QByteArray(format) == "png")
        writer.setQuality(90); // little compression: quick to write, and a large file
    writer.write(image);
    return bytes;
}

// An uncompressed TIFF as libtiff writes one by default: strips of about 8 kB.
bool writePlainTiff(const std::string& path, const QImage& picture)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    bool ok = true;
    for (int y = 0; y < rgb.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(rgb.constScanLine(y)), static_cast<uint32_t>(y), 0) >= 0;
    TIFFClose(tif);
    return ok;
}



void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A number of kB from /proc/self/status ("VmRSS", "VmHWM"); -1 when there is none.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(std::string(field) + ":", 0) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

} // namespace

// Damage inside the data, not only at the end: each read from its file fares as its bytes do.
TEST(StreamedPicture, DamageInsideTheDataFaresAsTheBytesRead)
{
    const QImage picture = busyPicture(300, 200);
    const QByteArray jpeg = encoded(picture, "jpeg"), png = encoded(picture, "png"), tiff = encoded(picture, "tiff");
    QByteArray jpegHit = jpeg;
    jpegHit[jpeg.size() / 2] = '\xFF';
    jpegHit[jpeg.size() / 2 + 1] = '\xD9';
    QByteArray pngFlipped = png;
    pngFlipped[png.size() / 2] = static_cast<char>(pngFlipped[png.size() / 2] ^ 0x10);
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"whole.jpg", jpeg, true},
        {"marker-inside.jpg", jpegHit, false},
        {"no-end.jpg", jpeg.left(jpeg.size() - 2), false},
        {"whole.png", png, true},
        {"flipped-bit.png", pngFlipped, false},
        {"whole.tif", tiff, true},
        {"lzw.tif", encoded(picture, "tiff", 1), true}, // compressed: its bytes are checked whole
        {"cut-lzw.tif", encoded(picture, "tiff", 1).left(400), false},
        {"header-only.tif", tiff.left(8), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.filePath(c.name), c.bytes);
        const PictureReadResult fromBytes = ReadPictureData(c.bytes, c.name);
        const PictureReadResult fromFile = ReadPictureFile(dir.filePath(c.name));
        EXPECT_EQ(fromFile.ok(), c.whole) << fromFile.error.toStdString();
        EXPECT_EQ(fromFile.error, fromBytes.error);
        EXPECT_EQ(fromFile.errorNumber, fromBytes.errorNumber);
        EXPECT_EQ(fromFile.image, fromBytes.image);
        if (c.whole)
            EXPECT_EQ(fromFile.image.size(), picture.size());
    }
}

// At a large size a picture costs its pixels, 4 bytes each, and not its file's bytes beside them:
// the peak resident memory while one is read grows by at most 4.3 bytes a pixel, whatever the
// format. (Holding the file beside the pixels made it 4.4 for a JPEG, 6.4 for a PNG and 7.0 for an
// uncompressed TIFF.) The TIFF has libtiff's usual strips of about 8 kB; the decoder holds a strip
// or two beside the picture, which for strips of megabytes is a few megabytes more.
TEST(StreamedPicture, ALargePictureCostsItsPixelsAndNotItsFileBeside)
{
    if (!std::ofstream("/proc/self/clear_refs") || statusKb("VmHWM") < 0)
        GTEST_SKIP() << "the peak resident memory cannot be reset here";
    const int side = 3000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Noise: every format's file is large (the JPEG's at its finest quality too).
        QImage picture(side, side, QImage::Format_RGB32);
        uint32_t seed = 5;
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (seed >> 8);
            }
        }
        writeFile(dir.filePath("large.bmp"), encoded(picture, "bmp"));
        writeFile(dir.filePath("large.jpg"), encoded(picture, "jpeg"));
        writeFile(dir.filePath("large.png"), encoded(picture, "png"));
        ASSERT_TRUE(writePlainTiff(dir.filePath("large.tif").toStdString(), picture));
    }
    const double pixels = static_cast<double>(side) * side;
    for (const char* name : {"large.bmp", "large.jpg", "large.png", "large.tif"}) {
        SCOPED_TRACE(name);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = statusKb("VmRSS");
        const PictureReadResult read = ReadPictureFile(dir.filePath(name));
        const long peak = statusKb("VmHWM");
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.image.size(), QSize(side, side));
        const double bytesPerPixel = static_cast<double>(peak - before) * 1024 / pixels;
        EXPECT_LE(bytesPerPixel, 4.3) << "file " << QFileInfo(dir.filePath(name)).size() << " bytes";
    }
}
