// Writes the seed corpus of every fuzz target under the folder given: OUT/<target>/seed-*. The
// pictures come from the project's own writers and Qt's, the metafiles and icons are built record
// by record, the setup files are written by the writers the program saves them with.
#include "core/analysis/batch_csv.h"
#include "core/base/settings_store.h"
#include "core/colour/sort_setup_file.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_window_settings.h"
#include "core/regions/regions_geojson_writer.h"
#include "core/stain/stain_setup_file.h"
#include "core/whitebalance/white_balance_setup_file.h"
#include "io/picture/picture_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace tintara;
namespace fs = std::filesystem;

namespace {

fs::path g_out;

void put(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nuclei of two stains on a pale ground, small enough for quick runs.
QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(236, 228, 220));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 30));
    p.drawEllipse(QPoint(width / 3, height / 3), width / 6 + 1, height / 6 + 1);
    p.setBrush(QColor(60, 70, 160));
    p.drawEllipse(QPoint(2 * width / 3, 2 * height / 3), width / 7 + 1, height / 7 + 1);
    return image;
}

std::string encoded(const QImage& image, const char* format, int quality = -1, bool progressive = false,
                    int compression = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setCompression(compression); // TIFF: 1 is LZW
    writer.write(image);
    return bytes.toStdString();
}

std::string ours(const QImage& image, PictureFormat format)
{
    QByteArray bytes;
    QString error;
    EncodePicture(image, format, bytes, error);
    return bytes.toStdString();
}

// Little-endian pieces of the records.
void u16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& s, uint32_t v)
{
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}

// A BITMAPINFOHEADER with 24-bit bits of a small picture, bottom-up, rows padded to 4 bytes.
std::string dib24(const QImage& image)
{
    std::string s;
    u32(s, 40);
    u32(s, static_cast<uint32_t>(image.width()));
    u32(s, static_cast<uint32_t>(image.height()));
    u16(s, 1);
    u16(s, 24);
    u32(s, 0);
    const uint32_t stride = (static_cast<uint32_t>(image.width()) * 3 + 3) & ~3u;
    u32(s, stride * static_cast<uint32_t>(image.height()));
    u32(s, 2835);
    u32(s, 2835);
    u32(s, 0);
    u32(s, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row += static_cast<char>(qBlue(c));
            row += static_cast<char>(qGreen(c));
            row += static_cast<char>(qRed(c));
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

void record(std::string& body, unsigned function, const std::string& params, unsigned& largest)
{
    const unsigned words = 3 + static_cast<unsigned>(params.size() / 2);
    largest = std::max(largest, words);
    u32(body, words);
    u16(body, function);
    body += params;
}

// A metafile of a frame w x h: window origin and extent, a filled rectangle, an ellipse and, when
// withBitmap, a stretched bitmap over the whole frame (the path the reader takes for scans).
std::string metafile(int w, int h, bool placeable, bool withBitmap, unsigned bitmapFunction = 0x0F43)
{
    std::string body;
    unsigned largest = 0;
    std::string p;
    u16(p, 0), u16(p, 0);
    record(body, 0x020B, p, largest); // SetWindowOrg (y, x)
    p.clear();
    u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w));
    record(body, 0x020C, p, largest); // SetWindowExt
    p.clear();
    u16(p, 0), u32(p, 0x00A0B0C0), u16(p, 0);
    record(body, 0x02FC, p, largest); // CreateBrushIndirect
    p.clear();
    u16(p, 0);
    record(body, 0x012D, p, largest); // SelectObject
    p.clear();
    u16(p, static_cast<unsigned>(h / 2)), u16(p, static_cast<unsigned>(w / 2)), u16(p, 1), u16(p, 1);
    record(body, 0x041B, p, largest); // Rectangle (bottom, right, top, left)
    p.clear();
    u16(p, static_cast<unsigned>(h - 1)), u16(p, static_cast<unsigned>(w - 1)), u16(p, static_cast<unsigned>(h / 3)),
        u16(p, static_cast<unsigned>(w / 3));
    record(body, 0x0418, p, largest); // Ellipse
    if (withBitmap) {
        const QImage picture = sample(w, h);
        p.clear();
        if (bitmapFunction == 0x0F43) { // StretchDIB
            u32(p, 0x00CC0020);
            u16(p, 0); // usage
            u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w)), u16(p, 0), u16(p, 0);
            u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w)), u16(p, 0), u16(p, 0);
        } else if (bitmapFunction == 0x0B41) { // DIBStretchBlt
            u32(p, 0x00CC0020);
            u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w)), u16(p, 0), u16(p, 0);
            u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w)), u16(p, 0), u16(p, 0);
        } else { // DIBBitBlt
            u32(p, 0x00CC0020);
            u16(p, 0), u16(p, 0);
            u16(p, static_cast<unsigned>(h)), u16(p, static_cast<unsigned>(w)), u16(p, 0), u16(p, 0);
        }
        p += dib24(picture);
        if (p.size() % 2)
            p += '\0';
        record(body, bitmapFunction, p, largest);
    }
    record(body, 0x0000, {}, largest); // end of file

    std::string file;
    if (placeable) {
        std::string header;
        u32(header, 0x9AC6CDD7);
        u16(header, 0);
        u16(header, 0), u16(header, 0), u16(header, static_cast<unsigned>(w)), u16(header, static_cast<unsigned>(h));
        u16(header, 96);
        u32(header, 0);
        unsigned sum = 0;
        for (size_t i = 0; i < header.size(); i += 2)
            sum ^= static_cast<unsigned char>(header[i]) | (static_cast<unsigned char>(header[i + 1]) << 8);
        u16(header, sum);
        file += header;
    }
    u16(file, 1);
    u16(file, 9);
    u16(file, 0x0300);
    u32(file, static_cast<uint32_t>(9 + body.size() / 2));
    u16(file, 1);
    u32(file, largest);
    u16(file, 0);
    return file + body;
}

// An icon file holding one 24-bit image with its mask.
std::string icon(int size)
{
    const QImage picture = sample(size, size);
    std::string image = dib24(picture);
    // The header's height counts the picture and its mask.
    image[8] = static_cast<char>((size * 2) & 0xFF);
    image[9] = static_cast<char>((size * 2) >> 8);
    const int maskStride = ((size + 31) / 32) * 4;
    image.append(static_cast<size_t>(maskStride * size), '\0');
    std::string file;
    u16(file, 0), u16(file, 1), u16(file, 1);
    file += static_cast<char>(size), file += static_cast<char>(size), file += '\0', file += '\0';
    u16(file, 1), u16(file, 24);
    u32(file, static_cast<uint32_t>(image.size()));
    u32(file, 22);
    return file + image;
}

} // namespace

// A small tiled pyramid as slide scanners and tools write them: two levels of 16-pixel tiles
// (tiles of TIFF are a multiple of 16 on a side) in the compression given.
std::string tiledPyramid(uint16_t compression, bool ycbcr)
{
    const std::string path = (g_out / "scratch.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return {};
    const QImage picture = sample(48, 32);
    for (int level = 0; level < 2; ++level) {
        const QImage image = level == 0 ? picture : picture.scaled(24, 16);
        const uint32_t width = static_cast<uint32_t>(image.width()), height = static_cast<uint32_t>(image.height());
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, ycbcr ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80);
            if (ycbcr)
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<uint8_t> tile(16 * 16 * 3);
        for (uint32_t ty = 0; ty < height; ty += 16)
            for (uint32_t tx = 0; tx < width; tx += 16) {
                for (uint32_t y = 0; y < 16; ++y)
                    for (uint32_t x = 0; x < 16; ++x) {
                        const QRgb p = tx + x < width && ty + y < height
                                           ? image.pixel(static_cast<int>(tx + x), static_cast<int>(ty + y))
                                           : qRgb(255, 255, 255);
                        uint8_t* out = &tile[(y * 16 + x) * 3];
                        out[0] = static_cast<uint8_t>(qRed(p));
                        out[1] = static_cast<uint8_t>(qGreen(p));
                        out[2] = static_cast<uint8_t>(qBlue(p));
                    }
                TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
            }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    const std::string bytes = fileText(path);
    fs::remove(path);
    return bytes;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds OUT\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_out = argv[1];

    const QImage small = sample(17, 11), tiny = sample(3, 2);
    put("fuzz_picture_bmp", "rgb24.bmp", ours(small, PictureFormat::Bmp));
    put("fuzz_picture_bmp", "tiny.bmp", ours(tiny, PictureFormat::Bmp));
    put("fuzz_picture_bmp", "indexed8.bmp", encoded(small.convertToFormat(QImage::Format_Indexed8), "bmp"));
    put("fuzz_picture_bmp", "mono.bmp", encoded(small.convertToFormat(QImage::Format_Mono), "bmp"));
    put("fuzz_picture_bmp", "rgb32.bmp", encoded(small.convertToFormat(QImage::Format_ARGB32), "bmp"));
    put("fuzz_picture_jpeg", "baseline.jpg", ours(small, PictureFormat::Jpeg));
    put("fuzz_picture_jpeg", "progressive.jpg", encoded(small, "jpeg", 60, true));
    put("fuzz_picture_jpeg", "grey.jpg", encoded(small.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90));
    put("fuzz_picture_jpeg", "tiny.jpg", encoded(tiny, "jpeg", 20));
    put("fuzz_picture_gif", "small.gif", ours(small, PictureFormat::Gif));
    put("fuzz_picture_gif", "tiny.gif", ours(tiny, PictureFormat::Gif));
    put("fuzz_picture_ico", "icon16.ico", icon(16));
    put("fuzz_picture_ico", "icon8.ico", icon(8));
    put("fuzz_picture_ico", "qt.ico", encoded(sample(16, 16), "ico"));
    put("fuzz_picture_png", "rgb.png", encoded(small, "png"));
    put("fuzz_picture_png", "deep.png", encoded(small.convertToFormat(QImage::Format_RGBX64), "png"));
    put("fuzz_picture_png", "grey.png", encoded(small.convertToFormat(QImage::Format_Grayscale8), "png"));
    put("fuzz_picture_tif", "plain.tif", encoded(small, "tiff"));
    put("fuzz_picture_tif", "lzw.tif", encoded(small, "tiff", -1, false, 1));
    put("fuzz_picture_tif", "deep.tif", encoded(small.convertToFormat(QImage::Format_RGBX64), "tiff"));
    put("fuzz_picture_wmf", "shapes.wmf", metafile(40, 30, true, false));
    put("fuzz_picture_wmf", "plain.wmf", metafile(20, 10, false, false));
    put("fuzz_picture_wmf", "stretchdib.wmf", metafile(9, 7, true, true, 0x0F43));
    put("fuzz_picture_wmf", "dibstretchblt.wmf", metafile(6, 5, true, true, 0x0B41));
    put("fuzz_picture_wmf", "dibbitblt.wmf", metafile(5, 4, false, true, 0x0940));

    put("fuzz_slide_tiff", "jpeg-ycbcr.tif", tiledPyramid(COMPRESSION_JPEG, true));
    put("fuzz_slide_tiff", "jpeg-rgb.tif", tiledPyramid(COMPRESSION_JPEG, false));
    put("fuzz_slide_tiff", "deflate.tif", tiledPyramid(COMPRESSION_ADOBE_DEFLATE, false));
    put("fuzz_slide_tiff", "lzw.tif", tiledPyramid(COMPRESSION_LZW, false));
    put("fuzz_slide_tiff", "plain.tif", tiledPyramid(COMPRESSION_NONE, false));

    // The setup files, as the windows save them, into a scratch file first.
    const std::string scratch = (g_out / "scratch.ini").string();
    SortSetup setup;
    setup.method = 3;
    setup.zoomText = "100";
    setup.diameterText = "16";
    setup.borderText = "0.5";
    setup.left[0] = 0x1E1EC8;
    setup.right[0] = 0x2828BE;
    setup.leftValue[0] = "0.75";
    setup.rightValue[0] = "0.66666";
    setup.signs[0] = "+";
    setup.weights[0] = "3";
    fs::remove(scratch);
    WriteSortSetupFile(scratch, setup);
    const std::string sortFile = fileText(scratch);
    put("fuzz_sort_setup", "red.ini", sortFile);
    put("fuzz_ini_profile", "sort.ini", sortFile);

    MemorySettingsStore store;
    AutoDetectSettings detect;
    detect.etalon0 = 0x203040;
    detect.etalon1 = 0x607080;
    detect.reduce16 = true;
    StoreAutoDetectSettings(store, detect);
    fs::remove(scratch);
    WriteAutoDetectSetup(scratch, store);
    const std::string detectFile = fileText(scratch);
    put("fuzz_autodetect_setup", "detect.ini", detectFile);
    put("fuzz_autodetect_setup", "both.ini", sortFile + detectFile);
    put("fuzz_ini_profile", "detect.ini", detectFile);

    fs::remove(scratch);
    WriteWhiteBalanceSetup(scratch, {250, 240, 230});
    const std::string whiteFile = fileText(scratch);
    put("fuzz_white_balance_setup", "white.ini", whiteFile);
    put("fuzz_ini_profile", "white.ini", whiteFile);

    std::string stainError;
    fs::remove(scratch);
    WriteStainSetup(StainSetup{}, scratch, stainError);
    put("fuzz_stain_setup", "stains.ini", fileText(scratch));
    StainSetup three;
    three.set = *FindStainPreset("H-E-DAB");
    three.estimateWhite = true;
    three.compartment = StainCompartment::CytoplasmMean;
    three.nuclei.unit = NucleusUnit::Microns;
    three.nuclei.threshold = 0.1;
    fs::remove(scratch);
    WriteStainSetup(three, scratch, stainError);
    put("fuzz_stain_setup", "three-stains.ini", fileText(scratch));
    put("fuzz_stain_setup", "preset.ini", "[STAINS]\r\nStainSet=H-E\r\nTiers=1\r\nThreshold1=0,3\r\n");
    put("fuzz_ini_profile", "settings.ini", "[Dialog]\r\ncdZoomSetting=4\r\ncdDiameterSetting=12\r\n; note\r\n[Empty]\r\n");
    fs::remove(scratch);

    // Regions as QuPath exports them, as its older versions did, and as the program writes them.
    put("fuzz_regions_geojson", "qupath.geojson",
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"id\":\"7e0c6f4a-1b2c-4d3e-8f90-a1b2c3d4e5f6\","
        "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[10,10],[600,20],[580,700],[15,650],[10,10]],"
        "[[100,100],[200,100],[200,200],[100,200],[100,100]]]},\"properties\":{\"objectType\":\"annotation\","
        "\"name\":\"Front\",\"classification\":{\"name\":\"Tumor\",\"color\":[200,0,0]},\"measurements\":{\"Area\":12.5}}},"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[[[[0,0],[50,0],[50,50],[0,50],[0,0]]],"
        "[[[700,700],[800,700],[800,780],[700,780],[700,700]]]]},\"properties\":{\"objectType\":\"annotation\","
        "\"classification\":{\"name\":\"Ignore*\"}}},"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[5,5]},\"properties\":{\"objectType\":\"detection\"}}]}");
    put("fuzz_regions_geojson", "qupath-0.2.json",
        "[{\"type\":\"Feature\",\"id\":\"PathAnnotationObject\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
        "[[[1.5,2.25],[300.125,2.25],[300.125,400],[1.5,2.25]]]},\"properties\":{\"classification\":{\"name\":\"Stroma\","
        "\"colorRGB\":-6895466},\"isLocked\":false,\"measurements\":[{\"name\":\"n\",\"value\":3}]}}]");
    Region written;
    written.name = "Marked";
    written.exclusion = true;
    written.polygons = {{{{0, 0}, {40.5, 0}, {40.5, 30}, {0, 30}, {0, 0}}, {{{10, 10}, {10, 20}, {20, 20}, {10, 10}}}}};
    written.measurements = {{"Area px^2", 1165}};
    put("fuzz_regions_geojson", "written.geojson", RegionsGeoJson({written}, "seed"));
    put("fuzz_regions_geojson", "bow-tie.geojson",
        "{\"type\":\"Polygon\",\"coordinates\":[[[10,10],[50,50],[50,10],[10,50],[10,10]]]}");
    put("fuzz_targets_file", "centres.csv", "10,12\n20.5,30\n-1,7\n");
    // Large files, as the target makes them from a head, a body repeated and a tail (its first
    // byte 1, then the count in three bytes and the lengths of head and tail).
    const auto repeated = [](uint32_t count, const std::string& head, const std::string& tail, const std::string& body) {
        std::string bytes = {'\x01', static_cast<char>(count >> 16), static_cast<char>(count >> 8),
                             static_cast<char>(count), static_cast<char>(head.size()), static_cast<char>(tail.size())};
        return bytes + head + tail + body;
    };
    put("fuzz_targets_file", "numbers.geojson", repeated(1 << 19, "[", "0]", "0,"));
    put("fuzz_targets_file", "points.geojson",
        repeated(1 << 13, "{\"type\":\"FeatureCollection\",\"features\":[", "{\"type\":\"Point\",\"coordinates\":[1,2]}]}",
                 "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[10.5,20.5]}},"));
    put("fuzz_targets_file", "polygon.geojson",
        repeated(1 << 17, "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],", "[0,0]]]}", "[4,1],"));
    put("fuzz_targets_file", "lines.csv", repeated(1 << 18, "x,y\n", "", "0,0\n"));
    SummaryRow row;
    row.file = "slide, 1.jpg";
    row.method = "Red";
    row.targets = 5;
    row.counts = {3, 1, 0, 0, 0, 0, 1};
    row.percentages = {"75", "25", "0", "0", "0", "0"};
    row.positive = "75";
    row.score = "150";
    put("fuzz_targets_file", "summary.csv", SummaryCsv({row}));
    SummaryRow calibrated = row;
    calibrated.file = "b.png";
    calibrated.calibration = {"0.25", "3.000", "0.016384", "305.2", ""};
    put("fuzz_targets_file", "summary-microns.csv", SummaryCsv({row, calibrated}));
    put("fuzz_targets_file", "targets.geojson",
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\","
        "\"coordinates\":[10.5,20.5]},\"properties\":{\"objectType\":\"detection\",\"kind\":\"target\"}},"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[4,0],[4,2],[0,0]]]}}]}\n");

    // Detection and the analysis read numbers from their input: a few spread-out starts.
    for (int k = 0; k < 4; ++k) {
        std::string bytes;
        for (int i = 0; i < 96; ++i)
            bytes += static_cast<char>((i * 37 + k * 101 + 13) & 0xFF);
        put("fuzz_detection", "start-" + std::to_string(k), bytes);
        put("fuzz_analysis", "start-" + std::to_string(k), bytes);
    }
    return 0;
}
