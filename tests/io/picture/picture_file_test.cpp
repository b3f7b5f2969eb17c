#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "core/base/notices.h"
#include "support/damaged_pictures.h"
#include "support/fifo.h"
#include "support/wmf_builder.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace tintara;
using tintara::test::WmfBuilder;
using namespace tintara::testing;

namespace {

// A picture with a handful of colours in distinct blocks, odd sizes on purpose.
QImage sample(int w = 37, int h = 23)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(1, 2, 3), qRgb(200, 150, 17), qRgb(0, 255, 254)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colours[(x / 8 + y / 6) % 4]);
    return img;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int maxChannelDiff(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(PictureFile, WrittenPicturesReadBack)
{
    QTemporaryDir dir;
    const QImage img = sample();
    struct Case { PictureFormat format; const char* name; int tolerance; };
    for (const Case c : {Case{PictureFormat::Bmp, "a.bmp", 0}, Case{PictureFormat::Gif, "a.gif", 0}}) {
        const QString path = dir.filePath(c.name);
        QString error;
        ASSERT_TRUE(WritePictureFile(img, path, c.format, &error)) << error.toStdString();
        const PictureReadResult r = ReadPictureFile(path);
        ASSERT_TRUE(r.ok()) << c.name << r.error.toStdString();
        EXPECT_EQ(r.image.size(), img.size()) << c.name;
        EXPECT_EQ(maxChannelDiff(r.image, img), c.tolerance) << c.name;
    }

    // JPEG is lossy: quadrants of one colour each come back close to it away from the edges.
    QImage quads(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            quads.setPixel(x, y, (x < 32) == (y < 32) ? qRgb(200, 40, 30) : qRgb(30, 90, 180));
    ASSERT_TRUE(WritePictureFile(quads, dir.filePath("q.jpg"), PictureFormat::Jpeg));
    const PictureReadResult r = ReadPictureFile(dir.filePath("q.jpg"));
    ASSERT_TRUE(r.ok());
    EXPECT_LE(maxChannelDiff(r.image.copy(8, 8, 16, 16), quads.copy(8, 8, 16, 16)), 6);
    EXPECT_LE(maxChannelDiff(r.image.copy(40, 8, 16, 16), quads.copy(40, 8, 16, 16)), 6);
}

TEST(PictureFile, BmpIsTwentyFourBitAndGifKeepsEveryColourUpTo256)
{
    QTemporaryDir dir;
    QImage img(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        img.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) & 0xFF));
    ASSERT_TRUE(WritePictureFile(img, dir.filePath("p.gif"), PictureFormat::Gif));
    EXPECT_EQ(maxChannelDiff(ReadPictureFile(dir.filePath("p.gif")).image, img), 0);

    ASSERT_TRUE(WritePictureFile(img, dir.filePath("p.bmp"), PictureFormat::Bmp));
    QFile f(dir.filePath("p.bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(30);
    EXPECT_EQ(head.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<uchar>(head[28]), 24);
}

TEST(PictureFile, IconAndTransparencyShowOnWhite)
{
    QTemporaryDir dir;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            icon.setPixel(x, y, qRgb(10, 20, 200));
    QImageWriter writer(dir.filePath("i.ico"), "ico");
    ASSERT_TRUE(writer.write(icon));
    const PictureReadResult r = ReadPictureFile(dir.filePath("i.ico"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(16, 16));
    EXPECT_EQ(r.image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(r.image.pixel(8, 8), qRgb(10, 20, 200));
}

TEST(PictureFile, MetafileIsDrawnAtItsStoredSize)
{
    // 960 x 720 units at 1440 per inch is 64 x 48 pixels at 96 dpi.
    const std::string wmf = WmfBuilder(0, 0, 960, 720, 1440)
                                .window(0, 0, 960, 720)
                                .filledRect(255, 255, 255, 0, 0, 960, 720)
                                .filledRect(0, 128, 255, 240, 180, 720, 540)
                                .bytes();
    const PictureReadResult r = ReadPictureData(QByteArray::fromStdString(wmf), "m.wmf");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(64, 48));
    EXPECT_EQ(r.image.pixel(32, 24), qRgb(0, 128, 255));
    EXPECT_EQ(r.image.pixel(5, 40), qRgb(255, 255, 255));
}

TEST(PictureFile, MetafileHoldingAFrameBitmapGivesItsPixelsExactly)
{
    const std::vector<uint32_t> rgb = {0x010203, 0xFF0000, 0x00FF00, 0x0000FF, 0x7F7F7F,
                                       0xFFFFFF, 0x000000, 0x123456, 0xFEDCBA, 0x808001};
    // 5 x 2 pixels, frame 75 x 30 units at 1440 per inch: 5 x 2 pixels at 96 dpi.
    const std::string wmf = WmfBuilder(0, 0, 75, 30, 1440).window(0, 0, 75, 30).stretchDib(5, 2, rgb, 0, 0, 75, 30).bytes();
    const PictureReadResult r = ReadPictureData(QByteArray::fromStdString(wmf), "b.wmf");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(5, 2));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r.image.pixel(i % 5, i / 5) & 0xFFFFFF, rgb[static_cast<size_t>(i)]) << i;
}

TEST(PictureFile, DamagedOrForeignFilesGiveAMessage)
{
    QTemporaryDir dir;
    QString jpeg = dir.filePath("ok.jpg");
    ASSERT_TRUE(WritePictureFile(sample(), jpeg, PictureFormat::Jpeg));
    QFile f(jpeg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    const std::string wmf = WmfBuilder(0, 0, 960, 720, 1440).filledRect(1, 2, 3, 0, 0, 960, 720).bytes();

    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty.bmp", QByteArray()},
        {"text.jpg", QByteArray("this is not a picture at all, only some words")},
        {"cut.jpg", good.left(20)},
        {"header.bmp", QByteArray("BM\x10\x00\x00\x00", 6)},
        {"cut.wmf", QByteArray::fromStdString(wmf.substr(0, 50))},
        {"bad.wmf", QByteArray::fromStdString(wmf.substr(0, 22)) + QByteArray(18, '\x7f')},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        const PictureReadResult r = ReadPictureFile(path);
        EXPECT_FALSE(r.ok()) << name;
        EXPECT_TRUE(r.error.contains(name)) << r.error.toStdString();
        EXPECT_NE(r.errorNumber, 0) << name;
    }
    const PictureReadResult missing = ReadPictureFile(dir.filePath("none.bmp"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains("does not exist"));
}

TEST(PictureFile, DevicesAndPipesAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tintara::testing::WaitingFifo fifo((dir.path() + "/slide.bmp").toStdString(), "BM");
    ASSERT_TRUE(fifo.ok());
    for (const QString& path : {QString("/dev/zero"), QString::fromStdString(fifo.path()), dir.path()}) {
        const PictureReadResult r = ReadPictureFile(path);
        EXPECT_FALSE(r.ok()) << path.toStdString();
        EXPECT_TRUE(r.error.contains("not a regular file")) << r.error.toStdString();
        EXPECT_FALSE(PictureFileSize(path).isValid()) << path.toStdString();
    }
    EXPECT_FALSE(fifo.opened());
}

TEST(PictureFile, PictureTooLargeForMemoryIsRefused)
{
    // A JPEG whose frame header claims 40000 x 40000 pixels.
    QTemporaryDir dir;
    ASSERT_TRUE(WritePictureFile(sample(), dir.filePath("s.jpg"), PictureFormat::Jpeg));
    QFile f(dir.filePath("s.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray jpeg = f.readAll();
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    for (qsizetype at : {sof + 5, sof + 7}) {
        jpeg[at] = char(40000 >> 8);
        jpeg[at + 1] = char(40000 & 0xFF);
    }
    const PictureReadResult r = ReadPictureData(jpeg, "huge.jpg");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("too large")) << r.error.toStdString();

    // A metafile frame of 30000 x 30000 inches is refused before anything is drawn.
    const std::string wmf = WmfBuilder(0, 0, 30000, 30000, 1).filledRect(1, 2, 3, 0, 0, 10, 10).bytes();
    const PictureReadResult w = ReadPictureData(QByteArray::fromStdString(wmf), "huge.wmf");
    EXPECT_FALSE(w.ok());
    EXPECT_TRUE(w.error.contains("too large")) << w.error.toStdString();
}

// A JPEG file whose frame header claims more than can be held is refused by that size before it
// is decoded, grey by the size of its grey pixels; one whose header cannot be read is damaged.
TEST(PictureFile, JpegFilesRefusedByTheSizeTheirHeaderClaims)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage colour = busyPicture();
    const struct {
        const char* name;
        QImage picture;
        int width, height, bits;
    } cases[] = {
        {"colour.jpg", colour, 40000, 40000, 32},
        {"grey.jpg", colour.convertToFormat(QImage::Format_Grayscale8), 30000, 30000, 8},
        {"wide.jpg", colour, 65500, 12000, 32},
    };
    for (const auto& c : cases) {
        QByteArray jpeg = encodedPicture(c.picture, "jpeg");
        const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
        ASSERT_GT(sof, 0);
        jpeg[sof + 5] = char(c.height >> 8);
        jpeg[sof + 6] = char(c.height & 0xFF);
        jpeg[sof + 7] = char(c.width >> 8);
        jpeg[sof + 8] = char(c.width & 0xFF);
        writeBytes(dir.filePath(c.name), jpeg);
        const PictureReadResult r = ReadPictureFile(dir.filePath(c.name));
        EXPECT_EQ(r.errorNumber, kErrOutOfMemory) << c.name;
        EXPECT_EQ(r.error, tooLargeMessage(c.name, c.width, c.height, c.bits, 0)) << r.error.toStdString();
    }
    QByteArray headless = encodedPicture(colour, "jpeg");
    headless.truncate(headless.indexOf(QByteArray("\xFF\xC0", 2)));
    writeBytes(dir.filePath("headless.jpg"), headless);
    const PictureReadResult r = ReadPictureFile(dir.filePath("headless.jpg"));
    EXPECT_EQ(r.errorNumber, kErrBadFileFormat);
    EXPECT_TRUE(r.error.contains("damaged or incomplete")) << r.error.toStdString();
}

TEST(PictureFile, PicturesCutShortAreRefusedAndWholeOnesReadAsQtDecodesThem)
{
    for (const CutPicture& p : cutPictures()) {
        const PictureReadResult whole = ReadPictureData(p.whole, p.name);
        ASSERT_TRUE(whole.ok()) << p.name << ": " << whole.error.toStdString();
        EXPECT_TRUE(whole.notes.isEmpty()) << p.name << ": " << whole.notes.join("; ").toStdString();
        QByteArray bytes = p.whole;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(whole.image, QImageReader(&buffer).read().convertToFormat(QImage::Format_RGB32)) << p.name;

        const PictureReadResult cut = ReadPictureData(p.cut, p.name);
        EXPECT_FALSE(cut.ok()) << p.name;
        EXPECT_EQ(cut.errorNumber, kErrBadFileFormat) << p.name;
        EXPECT_TRUE(cut.error.contains(p.name) && cut.error.contains("damaged or incomplete")) << cut.error.toStdString();
    }
}

TEST(PictureFile, DamageInsideAJpegIsRefusedButHarmlessLooseEndsPass)
{
    const QImage picture = busyPicture();
    const QByteArray jpeg = encodedPicture(picture, "jpeg");
    // An end-of-picture marker in the middle of the coded data, the rest of the file still there.
    QByteArray marked = jpeg;
    marked[marked.size() / 2] = char(0xFF);
    marked[marked.size() / 2 + 1] = char(0xD9);
    EXPECT_FALSE(ReadPictureData(marked, "marked.jpg").ok());

    // A BMP whose last row lacks its padding, a GIF without its closing byte and a JPEG with
    // bytes after its end still hold every pixel.
    const QByteArray bmp = encodedPicture(busyPicture(37, 20), "bmp"); // 111-byte rows, padded to 112
    const QByteArray gif = encodedPicture(picture, "gif");
    ASSERT_EQ(gif.back(), ';');
    for (const auto& [name, bytes] : {std::pair{"unpadded.bmp", bmp.left(bmp.size() - 1)},
                                      std::pair{"unended.gif", gif.left(gif.size() - 1)},
                                      std::pair{"tail.jpg", jpeg + QByteArray("some trailing words")}}) {
        const PictureReadResult r = ReadPictureData(bytes, name);
        EXPECT_TRUE(r.ok()) << name << ": " << r.error.toStdString();
    }
    EXPECT_FALSE(ReadPictureData(gif.left(gif.size() - 1), "unended.gif").notes.isEmpty());
}

TEST(PictureFile, TooLargeNamesTheSizeAndTheLimitBeforeDecoding)
{
    // Qt's reader refuses pictures over its allocation limit; at 16 MB, 32-bit pictures of
    // 4194304 pixels at most. The header alone says the size: the pixels are not needed.
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(16);
    const PictureReadResult r = ReadPictureData(bmpHeaderOnly(3000, 2000), "wide.bmp");
    QImageReader::setAllocationLimit(previous);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.errorNumber, kErrOutOfMemory);
    for (const char* part : {"wide.bmp", "too large", "3000x2000", "6.0 million", "4194304", "4.2 million"})
        EXPECT_TRUE(r.error.contains(part)) << part << " in " << r.error.toStdString();
}

TEST(PictureFile, FailedWriteLeavesTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WritePictureFile(sample(), dir.filePath("no/such/folder/x.bmp"), PictureFormat::Bmp, &error));
    EXPECT_TRUE(error.contains("x.bmp")) << error.toStdString();
    EXPECT_FALSE(WritePictureFile(QImage(), dir.filePath("y.bmp"), PictureFormat::Bmp, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("y.bmp")));
}

TEST(PictureFile, SizeIsKnownWithoutOpeningTheWholePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WritePictureFile(sample(41, 17), dir.filePath("s.gif"), PictureFormat::Gif));
    EXPECT_EQ(PictureFileSize(dir.filePath("s.gif")), QSize(41, 17));
    EXPECT_FALSE(PictureFileSize(dir.filePath("missing.gif")).isValid());
}

TEST(PictureFile, PixelBufferRoundTripKeepsEveryPixelAndTheRowOrder)
{
    const QImage img = sample(13, 7); // a width whose rows need padding
    PixelBuffer dib;
    ASSERT_TRUE(BufferFromImage(img, dib));
    EXPECT_EQ(dib.Width(), 13);
    EXPECT_EQ(dib.GetPixel(0, 0), rgbColor(qRed(img.pixel(0, 0)), qGreen(img.pixel(0, 0)), qBlue(img.pixel(0, 0))));
    // The top-left pixel is the first pixel of the last storage row, blue first.
    const uint8_t* top = dib.StorageRow(6);
    EXPECT_EQ(top[0], qBlue(img.pixel(0, 0)));
    EXPECT_EQ(top[2], qRed(img.pixel(0, 0)));
    EXPECT_EQ(maxChannelDiff(ImageFromBuffer(dib), img), 0);

    EXPECT_FALSE(BufferFromImage(QImage(), dib));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_TRUE(ImageFromBuffer(dib).isNull());
}

// Every 16-bit value, as grey and in each colour channel, read from the PNG and TIFF files
// labs keep; the documented rule is v * 255 / 65535 to the nearest, (v + 128) / 257.
TEST(PictureFile, SixteenBitChannelsBecomeEightBitsRoundedToTheNearest)
{
    QImage grey(256, 256, QImage::Format_Grayscale16);
    QImage colour(256, 256, QImage::Format_RGBX64);
    auto value = [](int x, int y) { return static_cast<quint16>(y * 256 + x); };
    for (int y = 0; y < 256; ++y) {
        auto* g = reinterpret_cast<quint16*>(grey.scanLine(y));
        auto* c = reinterpret_cast<QRgba64*>(colour.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const quint16 v = value(x, y);
            g[x] = v;
            c[x] = QRgba64::fromRgba64(v, static_cast<quint16>(65535 - v), static_cast<quint16>(v * 7), 65535);
        }
    }
    auto eight = [](int v) { return (v + 128) / 257; };
    for (const char* format : {"png", "tiff"}) {
        for (const QImage* source : {&grey, &colour}) {
            SCOPED_TRACE(std::string(format) + (source == &grey ? " grey" : " colour"));
            QByteArray bytes = encodedPicture(*source, format);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage::Format stored = QImageReader(&buffer, format).imageFormat();
            EXPECT_TRUE(stored == QImage::Format_Grayscale16 || stored == QImage::Format_RGBX64 ||
                        stored == QImage::Format_RGBA64)
                << "the file holds " << stored << ", not 16 bits per channel";
            const PictureReadResult r = ReadPictureData(bytes, QString("sixteen.") + format);
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            ASSERT_EQ(r.image.size(), QSize(256, 256));
            int wrong = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    const int v = value(x, y);
                    const QRgb p = r.image.pixel(x, y);
                    const int red = eight(v);
                    const int green = eight(source == &grey ? v : 65535 - v);
                    const int blue = eight(source == &grey ? v : static_cast<quint16>(v * 7));
                    if (qRed(p) != red || qGreen(p) != green || qBlue(p) != blue)
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A TIFF whose directory lists strips past the end of the file is cut short, whichever strip is
// missing; a whole one reads, and a TIFF or PNG with damaged pixel data is refused.
TEST(PictureFile, LabFormatsCutOrDamagedAreRefusedWithTheReason)
{
    const QImage picture = busyPicture(61, 45);
    for (const bool bigEndian : {false, true}) {
        const QByteArray tiff = directoryFirstTiff(picture, 4, bigEndian);
        const PictureReadResult whole = ReadPictureData(tiff, "scan.tif");
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        EXPECT_EQ(maxChannelDiff(whole.image, picture), 0);
        // From just past its lists of strips to one byte short.
        for (const qsizetype cut : {qsizetype(240), tiff.size() / 2, tiff.size() - 1}) {
            const PictureReadResult r = ReadPictureData(tiff.left(cut), "scan.tif");
            EXPECT_FALSE(r.ok()) << cut;
            EXPECT_TRUE(r.error.contains("cut short") && r.error.contains("of the picture's 12 strips"))
                << (bigEndian ? "MM: " : "II: ") << r.error.toStdString();
        }
    }

    const QByteArray png = encodedPicture(picture, "png");
    QByteArray damaged = png;
    damaged[png.size() / 2] = char(damaged[png.size() / 2] ^ 0x55);
    const PictureReadResult r = ReadPictureData(damaged, "damaged.png");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("damaged or incomplete") && r.error.contains("checksum")) << r.error.toStdString();
    // Only the closing chunk missing: Qt's reader refuses that too, so the reason is given.
    const PictureReadResult unclosed = ReadPictureData(png.left(png.size() - 12), "unclosed.png");
    EXPECT_FALSE(unclosed.ok());
    EXPECT_TRUE(unclosed.error.contains("cut short before its closing chunk")) << unclosed.error.toStdString();
}

// A PNG cut between two chunks of pixel data is cut short, though every chunk it holds is whole.
TEST(PictureFile, APngCutBetweenItsPixelChunksIsRefused)
{
    const QByteArray png = encodedPicture(busyPicture(900, 300), "png");
    qsizetype pos = 8, secondPixelChunk = 0;
    for (int idat = 0; pos + 8 <= png.size() && !secondPixelChunk; ) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
        if (png.mid(pos + 4, 4) == "IDAT" && ++idat == 2)
            secondPixelChunk = pos;
        pos += 12 + length;
    }
    ASSERT_GT(secondPixelChunk, 0) << "the picture needs more than one pixel chunk";
    const PictureReadResult r = ReadPictureData(png.left(secondPixelChunk), "between.png");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("damaged or incomplete")) << r.error.toStdString();
}

// An opaque 32-bit picture is encoded as it is; the bytes are those of its 24-bit copy, the
// reference every other picture goes through. Odd sizes, so rows need padding.
TEST(PictureFile, A32BitPictureEncodesAsItsTwentyFourBitCopy)
{
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(37, 23), QSize(641, 9)}) {
        const QImage picture = busyPicture(size.width(), size.height());
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        const QImage reference = picture.convertToFormat(QImage::Format_RGB888);
        for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Gif}) {
            QByteArray fast, slow;
            QString error;
            ASSERT_TRUE(EncodePicture(picture, format, fast, error)) << error.toStdString();
            ASSERT_TRUE(EncodePicture(reference, format, slow, error)) << error.toStdString();
            EXPECT_TRUE(fast == slow) << size.width() << "x" << size.height() << " format " << static_cast<int>(format);
        }
    }
}

// The direct conversions between pictures and pixel buffers equal the plain ones through a 24-bit
// image and a zero-filled buffer, padding bytes included, at sizes whose rows need padding.
TEST(PictureFile, DirectBufferConversionsEqualThePlainOnes)
{
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(3, 1), QSize(5, 7), QSize(37, 23), QSize(641, 3)}) {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(next() >> 24, next() >> 24, next() >> 24));
        PixelBuffer fast, plain;
        ASSERT_TRUE(BufferFromImage(picture, fast));
        ASSERT_TRUE(BufferFromImagePlain(picture, plain));
        ASSERT_EQ(fast.BytesPerScanLine(), plain.BytesPerScanLine());
        const size_t bytes = static_cast<size_t>(plain.BytesPerScanLine()) * static_cast<size_t>(size.height());
        EXPECT_EQ(std::memcmp(fast.Bits(), plain.Bits(), bytes), 0)
            << size.width() << "x" << size.height();
        const QImage back = ImageFromBuffer(fast);
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        EXPECT_TRUE(back == ImageFromBufferPlain(plain)) << size.width() << "x" << size.height();
        EXPECT_TRUE(back == picture);
    }
    // A picture with transparent parts is laid on white either way.
    QImage clear(9, 4, QImage::Format_ARGB32);
    clear.fill(qRgba(10, 20, 30, 0));
    PixelBuffer onWhite;
    ASSERT_TRUE(BufferFromImage(clear, onWhite));
    EXPECT_EQ(onWhite.GetPixel(8, 3), rgbColor(255, 255, 255));
}

// JPEGs are checked and decoded in one pass; the pixels are those Qt's reader gives, for every
// kind of JPEG Qt writes: colour and grey, progressive, each quality's subsampling, odd sizes.
TEST(PictureFile, AJpegDecodedInOnePassHasQtsPixels)
{
    int cases = 0;
    for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(37, 23), QSize(161, 120), QSize(1023, 17)})
        for (const bool grey : {false, true})
            for (const bool progressive : {false, true})
                for (const int quality : {50, 75, 90, 100}) {
                    QImage picture = busyPicture(size.width(), size.height());
                    if (grey)
                        picture = picture.convertToFormat(QImage::Format_Grayscale8);
                    QByteArray jpeg;
                    QBuffer out(&jpeg);
                    out.open(QIODevice::WriteOnly);
                    QImageWriter writer(&out, "jpeg");
                    writer.setQuality(quality);
                    writer.setProgressiveScanWrite(progressive);
                    ASSERT_TRUE(writer.write(picture));
                    QBuffer in(&jpeg);
                    in.open(QIODevice::ReadOnly);
                    const QImage qt = QImageReader(&in, "jpeg").read().convertToFormat(QImage::Format_RGB32);
                    const PictureReadResult r = ReadPictureData(jpeg, "p.jpg");
                    ASSERT_TRUE(r.ok()) << r.error.toStdString();
                    EXPECT_TRUE(r.image == qt) << size.width() << "x" << size.height() << (grey ? " grey" : "")
                                               << (progressive ? " progressive" : "") << " quality " << quality;
                    ++cases;
                }
    EXPECT_EQ(cases, 80);
}

namespace {

// An uncompressed BMP with a 40-byte header at the given depth: a palette of distinct colours up
// to 8 bits, 5-5-5 at 16, and every byte of a pixel varied above. Rows are stored top-down when
// height is negative, as some scanners write them.
QByteArray plainBmp(int width, int height, int bits)
{
    const int rows = std::abs(height);
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int stride = (width * bits + 31) / 32 * 4;
    const int offset = 14 + 40 + colours * 4;
    QByteArray out(offset, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<quint32>(offset + stride * rows));
    put32(10, static_cast<quint32>(offset));
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    put16(26, 1);
    put16(28, static_cast<quint16>(bits));
    put32(34, static_cast<quint32>(stride * rows));
    put32(46, static_cast<quint32>(colours));
    for (int i = 0; i < colours; ++i) {
        out[54 + i * 4] = char(i * 37 % 256);
        out[54 + i * 4 + 1] = char(255 - i);
        out[54 + i * 4 + 2] = char(i * 101 % 256);
    }
    for (int r = 0; r < rows; ++r) {
        QByteArray row(stride, '\0');
        auto* p = reinterpret_cast<uchar*>(row.data());
        for (int x = 0; x < width; ++x) {
            const int v = x * 7 + r * 13 + x * r;
            if (bits <= 8) {
                const int bit = x * bits;
                p[bit / 8] |= uchar((v % colours) << (8 - bits - bit % 8));
            } else {
                for (int b = 0; b < bits / 8; ++b)
                    p[x * bits / 8 + b] = uchar((v >> b) * (b + 3) + b * 61);
            }
        }
        out += row;
    }
    return out;
}

} // namespace

// A BMP read from its file, which an uncompressed one is decoded from without its bytes being
// held, gives every pixel its bytes give, and Qt's reader gives.
TEST(PictureFile, BmpsReadFromTheFileHaveThePixelsOfTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int bits, width, height;
    } cases[] = {{1, 37, 11}, {1, 33, -9}, {4, 19, 7}, {4, 21, -8}, {8, 13, 5},  {8, 15, -6},
                 {16, 9, 6},  {16, 11, -5}, {24, 37, 23}, {24, 1, -3}, {24, 38, 4}, {32, 17, 9}, {32, 7, -4}};
    for (const auto& c : cases) {
        const QString name = QString("p%1-%2x%3.bmp").arg(c.bits).arg(c.width).arg(c.height);
        const QByteArray bytes = plainBmp(c.width, c.height, c.bits);
        writeBytes(dir.filePath(name), bytes);
        const PictureReadResult fromBytes = ReadPictureData(bytes, name);
        const PictureReadResult fromFile = ReadPictureFile(dir.filePath(name));
        ASSERT_TRUE(fromBytes.ok() && fromFile.ok()) << name.toStdString() << ": " << fromFile.error.toStdString();
        EXPECT_EQ(fromFile.image.size(), QSize(c.width, std::abs(c.height))) << name.toStdString();
        EXPECT_EQ(fromFile.image.format(), QImage::Format_RGB32) << name.toStdString();
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QImage byQt = QImageReader(&buffer).read().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < fromFile.image.height(); ++y)
            for (int x = 0; x < fromFile.image.width(); ++x) {
                ASSERT_EQ(fromFile.image.pixel(x, y), fromBytes.image.pixel(x, y)) << name.toStdString() << " " << x << "," << y;
                ASSERT_EQ(fromFile.image.pixel(x, y), byQt.pixel(x, y)) << name.toStdString() << " " << x << "," << y;
            }
    }
    // The palette and the row order were taken as written, not only alike both ways.
    const QImage eight = ReadPictureFile(dir.filePath("p8-15x-6.bmp")).image;
    EXPECT_EQ(eight.pixel(2, 0), qRgb(14 * 101 % 256, 255 - 14, 14 * 37 % 256));
    const QImage deep = ReadPictureFile(dir.filePath("p24-37x23.bmp")).image;
    const int v = 5 * 7 + 22 * 13 + 5 * 22; // stored row 22 of a bottom-up picture is its top row
    EXPECT_EQ(deep.pixel(5, 0), qRgb(uchar((v >> 2) * 5 + 122), uchar((v >> 1) * 4 + 61), uchar(v * 3)));
}

// Whatever the bytes of a picture give, read from its file it gives the same: the pixels of a
// whole one, the same message for one cut short, whichever way the file is read.
TEST(PictureFile, PicturesReadFromTheirFilesFareAsTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::pair<QString, QByteArray>> files;
    for (const CutPicture& p : cutPictures()) {
        files.emplace_back(QString("whole-") + p.name, p.whole);
        files.emplace_back(p.name, p.cut);
    }
    const QByteArray bmp = encodedPicture(busyPicture(37, 20), "bmp"); // 111-byte rows, padded to 112
    files.emplace_back("unpadded.bmp", bmp.left(bmp.size() - 1));
    files.emplace_back("short-by-a-byte.bmp", bmp.left(bmp.size() - 2));
    files.emplace_back("header.bmp", bmp.left(30));
    files.emplace_back("two-bytes.bmp", bmp.left(2));
    files.emplace_back("empty.bmp", QByteArray());
    files.emplace_back("pixels-before-the-header-ends.bmp", bmpHeaderOnly(3, 2).left(40) + QByteArray(30, '\x10'));
    for (const auto& [name, bytes] : files) {
        writeBytes(dir.filePath(name), bytes);
        const PictureReadResult fromBytes = ReadPictureData(bytes, name);
        const PictureReadResult fromFile = ReadPictureFile(dir.filePath(name));
        if (name.startsWith("whole-") || name == "unpadded.bmp") {
            EXPECT_TRUE(fromFile.ok()) << name.toStdString() << ": " << fromFile.error.toStdString();
        } else if (name.startsWith("cut") || name == "short-by-a-byte.bmp" || name == "header.bmp") {
            EXPECT_TRUE(fromFile.error.contains("damaged or incomplete")) << fromFile.error.toStdString();
        }
        EXPECT_EQ(fromFile.error, fromBytes.error) << name.toStdString();
        EXPECT_EQ(fromFile.errorNumber, fromBytes.errorNumber) << name.toStdString();
        EXPECT_EQ(fromFile.image, fromBytes.image) << name.toStdString();
    }
    // The last row's missing padding does not leave that row undrawn, whichever way it is read.
    const QImage unpadded = ReadPictureFile(dir.filePath("unpadded.bmp")).image;
    EXPECT_EQ(unpadded, busyPicture(37, 20));
    EXPECT_EQ(ReadPictureData(bmp.left(bmp.size() - 1), "unpadded.bmp").image, busyPicture(37, 20));
}
