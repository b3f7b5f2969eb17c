/*
 * Converts a Qt image to 8-bit indexed colour, copies its colour table into a giflib colour map
 * padded to a power of two, and writes a single-frame GIF into out through a write callback. Each
 * failing step sets error and returns false. Once the map exists it is freed on every later path,
 * and once the file is open it is always closed, even after a failed line.
 */
#include "io/picture/gif_encoder.h"

#include <gif_lib.h>
#include <vector>

namespace tintara {

namespace {

// giflib's write callback: UserData is the QByteArray given to EGifOpen, and returning length
// tells giflib that every byte was taken.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// giflib wants a colour map whose size is a power of two.
int mapSizeFor(int colours)
{
    // Starting at 2 gives even a table of 0 or 1 colours a two-entry map; 5 colours go 2, 4, 8.
    int size = 2;
    while (size < colours)
        size *= 2;
    return size;
}

} // namespace

bool EncodeGif(const QImage& image, QByteArray& out, QString& error)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::AutoColor | Qt::AvoidDither);
    if (indexed.isNull()) {
        error = "not enough memory";
        return false;
    }
    const QList<QRgb> table = indexed.colorTable();
    const int mapSize = mapSizeFor(static_cast<int>(table.size()));
    // The entries past the table's end stay black, as padding.
    std::vector<GifColorType> colours(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i)
        colours[static_cast<size_t>(i)] = GifColorType{static_cast<GifByteType>(qRed(table[i])),
                                                       static_cast<GifByteType>(qGreen(table[i])),
                                                       static_cast<GifByteType>(qBlue(table[i]))};
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
    if (!map) {
        error = "not enough memory";
        return false;
    }
    int code = 0;
    out.clear();
    GifFileType* gif = EGifOpen(&out, appendBytes, &code);
    if (!gif) {
        GifFreeMapObject(map);
        error = GifErrorString(code);
        return false;
    }
    const int w = indexed.width();
    const int h = indexed.height();
    // The screen takes its colour depth and global map from map, with background index 0; one
    // non-interlaced image covers it with no local map.
    bool ok = EGifPutScreenDesc(gif, w, h, map->BitsPerPixel, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        const uchar* src = indexed.constScanLine(y);
        // Copied because EGifPutLine takes non-const pixels.
        line.assign(src, src + w);
        ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    if (!ok)
        error = GifErrorString(gif->Error);
    // Closing always runs and frees gif; its error replaces ok only when nothing failed before, so
    // the first error is the one reported.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        ok = false;
        error = GifErrorString(code);
    }
    GifFreeMapObject(map);
    return ok;
}

} // namespace tintara
