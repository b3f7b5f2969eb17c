#pragma once
// Picture files cut short, as an interrupted copy or download leaves them: each format the
// program reads by raster, made from a generated picture whose data fills the whole file.
#include "io/picture/gif_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tintara::testing {

// Gradients with a little pattern, so every row of every format costs bytes.
inline QImage busyPicture(int w = 160, int h = 120)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 3 + y) % 256, (x * y / 7) % 256, ((x ^ y) * 5) % 256));
    return img;
}

inline QByteArray encodedPicture(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    if (QByteArray(format) == "gif") {
        QString error;
        EncodeGif(image, bytes, error);
        return bytes;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// An 8-bit run-length BMP (which Qt cannot write) of grey bands, with one absolute run per row.
inline QByteArray rle8Bmp(int w, int h)
{
    QByteArray rle;
    for (int y = 0; y < h; ++y) {
        rle.append(char(0)).append(char(3)); // three literal pixels, padded to a word
        rle.append(char(y)).append(char(y + 1)).append(char(y + 2)).append(char(0));
        for (int x = 3; x < w; x += 5) {
            const int n = std::min(5, w - x);
            rle.append(char(n)).append(char((x / 5 + y) % 256));
        }
        rle.append(char(0)).append(char(0)); // end of row
    }
    rle.append(char(0)).append(char(1)); // end of bitmap
    const int offset = 14 + 40 + 256 * 4;
    QByteArray head(offset, '\0');
    auto put32 = [&](int at, quint32 v) { std::memcpy(head.data() + at, &v, 4); };
    auto put16 = [&](int at, quint16 v) { std::memcpy(head.data() + at, &v, 2); };
    head[0] = 'B';
    head[1] = 'M';
    put32(2, static_cast<quint32>(offset + rle.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<quint32>(w));
    put32(22, static_cast<quint32>(h));
    put16(26, 1);
    put16(28, 8);
    put32(30, 1); // RLE8
    put32(34, static_cast<quint32>(rle.size()));
    put32(46, 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            head[54 + i * 4 + c] = char(i);
    return head + rle;
}

// Only the header of a 24-bit BMP of the given size; the pixels are missing.
inline QByteArray bmpHeaderOnly(int w, int h)
{
    QByteArray head(54, '\0');
    auto put32 = [&](int at, quint32 v) { std::memcpy(head.data() + at, &v, 4); };
    const quint32 stride = (static_cast<quint32>(w) * 24 + 31) / 32 * 4;
    head[0] = 'B';
    head[1] = 'M';
    put32(2, 54 + stride * static_cast<quint32>(h));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(w));
    put32(22, static_cast<quint32>(h));
    head[26] = 1;
    head[28] = 24;
    return head;
}

// An uncompressed RGB TIFF of the picture with its directory first and the pixels after it, in
// strips of rowsPerStrip rows, as scanners write it (in either byte order): cutting it keeps the
// directory, which then lists strips beyond the end of the file.
inline QByteArray directoryFirstTiff(const QImage& picture, int rowsPerStrip, bool bigEndian = false)
{
    const int w = picture.width(), h = picture.height();
    const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    const quint32 valuesAt = 8 + 2 + 10 * 12 + 4;
    const quint32 offsetsAt = valuesAt + 6, countsAt = offsetsAt + 4 * strips, pixelsAt = countsAt + 4 * strips;
    QByteArray out(static_cast<qsizetype>(pixelsAt), '\0');
    auto put16 = [&](quint32 at, quint16 v) {
        out[at + (bigEndian ? 1 : 0)] = char(v & 0xFF);
        out[at + (bigEndian ? 0 : 1)] = char(v >> 8);
    };
    auto put32 = [&](quint32 at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + (bigEndian ? 3 - i : i)] = char((v >> (8 * i)) & 0xFF);
    };
    out[0] = out[1] = bigEndian ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, 10);
    struct Entry { quint16 tag, type; quint32 count, value; };
    const Entry entries[] = {{256, 4, 1, quint32(w)},           {257, 4, 1, quint32(h)},
                             {258, 3, 3, valuesAt},             {259, 3, 1, 1},
                             {262, 3, 1, 2},                    {273, 4, quint32(strips), offsetsAt},
                             {277, 3, 1, 3},                    {278, 4, 1, quint32(rowsPerStrip)},
                             {279, 4, quint32(strips), countsAt}, {284, 3, 1, 1}};
    quint32 at = 10;
    for (const Entry& e : entries) {
        put16(at, e.tag);
        put16(at + 2, e.type);
        put32(at + 4, e.count);
        if (e.type == 3 && e.count == 1)
            put16(at + 8, static_cast<quint16>(e.value));
        else
            put32(at + 8, e.value);
        at += 12;
    }
    for (int i = 0; i < 3; ++i)
        put16(valuesAt + 2 * i, 8);
    for (int k = 0; k < strips; ++k) {
        const int rows = std::min(rowsPerStrip, h - k * rowsPerStrip);
        put32(offsetsAt + 4 * k, pixelsAt + static_cast<quint32>(k * rowsPerStrip * w * 3));
        put32(countsAt + 4 * k, static_cast<quint32>(rows * w * 3));
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    return out;
}

struct CutPicture {
    const char* name;
    QByteArray whole;
    QByteArray cut; // the first 60 % of whole
};

inline std::vector<CutPicture> cutPictures()
{
    const QImage picture = busyPicture();
    std::vector<CutPicture> out = {
        {"cut.bmp", encodedPicture(picture, "bmp"), {}},
        {"cut-rle.bmp", rle8Bmp(150, 90), {}},
        {"cut.jpg", encodedPicture(picture, "jpeg"), {}},
        {"cut-progressive.jpg", encodedPicture(picture, "jpeg", true), {}},
        {"cut.gif", encodedPicture(picture, "gif"), {}},
        {"cut.png", encodedPicture(picture, "png"), {}},
        {"cut-16bit.png", encodedPicture(picture.convertToFormat(QImage::Format_RGBX64), "png"), {}},
        {"cut.tif", encodedPicture(picture, "tiff"), {}},
        {"cut-strips.tif", directoryFirstTiff(picture, 8), {}},
    };
    for (CutPicture& p : out)
        p.cut = p.whole.left(p.whole.size() * 6 / 10);
    return out;
}

} // namespace tintara::testing
