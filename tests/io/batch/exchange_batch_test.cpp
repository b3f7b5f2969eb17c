// tintara-batch and other tools: the pixel size read from each picture format and from a slide,
// or given, in the tables and the annotated picture; targets in micrometres; the GeoJSON and
// napari files, and GeoJSON read back as targets.
#include "io/batch/batch_runner.h"
#include "io/batch/batch_command_line.h"
#include "core/analysis/batch_csv.h"
#include "core/base/json_value.h"
#include "core/colour/type_looks.h"
#include "core/picture/picture_resolution.h"
#include "io/picture/picture_file.h"
#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

#include <charconv>
#include <map>
#include <sstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Folder of sample setups and pictures, fixed when the test program is built; every run below
// takes brown-blue.ini from it.
const std::string kSample = TINTARA_SAMPLE_DIR;

// Draws a white picture with six discs of radius 8, alternately blue and brown, centred from
// (20,20) in steps of (30,10), so the last one at (170,70) still fits a 200 x 100 picture and each
// run has stained objects to find.
QImage discs(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 6; ++k) {
        p.setBrush(k % 2 ? QColor(120, 70, 40) : QColor(60, 60, 160));
        p.drawEllipse(QPoint(20 + 30 * k, 20 + 10 * k), 8, 8);
    }
    return image;
}

// The picture written by Qt's own writer, with the resolution set as Qt sets it.
std::string writeWithQt(const std::string& path, const char* format, int dotsPerMetre)
{
    // Every written picture is the same 200 x 100 disc picture, so between cases only the recorded
    // resolution differs.
    QImage image = discs(200, 100);
    // A dotsPerMetre of 0 or less leaves the image's resolution as QImage holds it, so the file
    // gets whatever the writer puts for that.
    if (dotsPerMetre > 0) {
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    QImageWriter writer(QString::fromStdString(path), format);
    // A failed write is only an expectation, so the path is still returned and the batch run that
    // reads it then fails after the writer's message.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

// Parses CSV text into one map per data row, keyed by the header record's names, so checks can
// name columns instead of counting them.
std::vector<std::map<std::string, std::string>> table(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(SplitCsv(text, records));
    std::vector<std::map<std::string, std::string>> rows;
    // Starts at 1 to skip the header record.
    for (size_t k = 1; k < records.size(); ++k) {
        // Records of one field or none, such as a blank last line, are not rows.
        if (records[k].size() <= 1)
            continue;
        std::map<std::string, std::string> row;
        // Stops at the shorter of the header and the record, so a short record leaves its missing
        // columns out of the map and at() on them throws.
        for (size_t c = 0; c < records[0].size() && c < records[k].size(); ++c)
            row[records[0][c]] = records[k][c];
        rows.push_back(row);
    }
    return rows;
}

// The tables end their lines with "\r", so this is the header record; text without any "\r" comes
// back whole.
std::string header(const std::string& text) { return text.substr(0, text.find('\r')); }

// from_chars leaves v untouched when it cannot parse, so an empty or non-numeric cell reads as -1.
double number(const std::string& cell)
{
    double v = -1;
    std::from_chars(cell.data(), cell.data() + cell.size(), v);
    return v;
}

// Whether an encoded picture records no resolution at all, by the bytes of its format.
bool NoResolution(const std::string& b)
{
    // Reads through at(), so an offset past the end throws rather than reading beyond the string;
    // the cast through unsigned char keeps bytes above 127 from turning negative.
    const auto u = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b.at(at))); };
    // rfind from position 0 tests whether the bytes start with the signature; a PNG records no
    // resolution when it has no pHYs chunk anywhere.
    if (b.rfind("\x89PNG", 0) == 0)
        return b.find("pHYs") == std::string::npos;
    if (b.rfind("\xFF\xD8\xFF\xE0", 0) == 0) // JFIF: no unit, density 1:1
        return u(13) == 0 && u(14) == 0 && u(15) == 1 && u(16) == 0 && u(17) == 1;
    // For a BMP, the six bytes from offset 38 must all be zero.
    if (b.rfind("BM", 0) == 0)
        return u(38) == 0 && u(39) == 0 && u(40) == 0 && u(41) == 0 && u(42) == 0 && u(43) == 0;
    // The signature is built with an explicit length of 4 because it holds a NUL byte, which would
    // end a plain literal early; II marks a little-endian TIFF, so each value is assembled low
    // byte first.
    if (b.rfind(std::string("II*\0", 4), 0) == 0) { // ResolutionUnit none
        // Offset of the first image directory, from bytes 4 to 7.
        const size_t ifd = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
        const size_t count = u(ifd) | u(ifd + 1) << 8;
        // Directory entries are 12 bytes each after the 2-byte count; the one tagged 296 decides,
        // and its value at entry offset 8 must be 1.
        for (size_t k = 0; k < count; ++k) {
            const size_t e = ifd + 2 + 12 * k;
            if ((u(e) | u(e + 1) << 8) == 296)
                return (u(e + 8) | u(e + 9) << 8) == 1;
        }
        // A TIFF without that tag counts as recording none.
        return true;
    }
    // Any other format, including a JPEG not starting with those four bytes, is treated as
    // recording a resolution, so the check fails for it.
    return false;
}

// Each test gets its own TempFolder for inputs and outputs; run() calls the command line
// in-process, discards standard output and hands back the error text only when asked.
struct BatchExchange : ::testing::Test {
    TempFolder folder;
    int run(std::vector<std::string> args, std::string* errText = nullptr)
    {
        std::ostringstream out, err;
        const int status = RunBatchCommandLine(args, out, err);
        if (errText)
            *errText = err.str();
        return status;
    }
};

} // namespace

// Five pictures in one run: three formats carrying 0.5 micrometres a pixel, a PNG at the 96 dpi
// default and a BMP written with no resolution set, each checked in the summary, the per-picture
// tables and the annotated PNG.
TEST_F(BatchExchange, ThePixelSizeOfEachFormatGoesIntoTheTablesAndTheAnnotatedPicture)
{
    // 2,000,000 pixels a metre: 0.5 micrometres a pixel, as Qt writes it into each format.
    const struct {
        std::string file;
        const char* format;
        int perMetre;
        std::string microns; // "" for none
    } cases[] = {{"a.png", "png", 2000000, "0.5"},
                 {"b.jpg", "jpeg", 2000000, "0.5"},
                 {"c.tif", "tiff", 2000000, "0.5"},
                 {"d.png", "png", 3780, ""}, // 96 dpi: the screen default
                 {"e.bmp", "bmp", 0, ""}};
    // Every case goes into one run, so the summary has one row per picture; the order of these
    // arguments is the order the rows are checked in.
    std::vector<std::string> args = {"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--stains", "H-DAB",
                                     "--targets", "random:20", "--annotate", "png", "-o", folder.file("out")};
    for (const auto& c : cases)
        args.push_back(writeWithQt(folder.file(c.file), c.format, c.perMetre));
    std::string err;
    ASSERT_EQ(run(args, &err), 0) << err;
    const std::string summaryText = TempFolder::read(folder.file("out/summary.csv"));
    // The new columns come last, after the stain columns.
    EXPECT_EQ(header(summaryText).substr(header(summaryText).find(",labelling_index_area")),
              ",labelling_index_area,pixel_size_um,diameter_um,analysed_area_mm2,targets_per_mm2,nuclei_per_mm2,setup_sha256");
    const auto rows = table(summaryText);
    // rows[k] is paired with cases[k] below, so the summary rows must come in the order the
    // pictures were given.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.file);
        const auto& row = rows[k];
        // Outputs are named by the picture's stem, here its single letter.
        const std::string name = c.file.substr(0, 1);
        EXPECT_EQ(row.at("pixel_size_um"), c.microns);
        const std::string targets = TempFolder::read(folder.file("out/" + name + ".targets.csv"));
        const std::string nuclei = TempFolder::read(folder.file("out/" + name + ".nuclei.csv"));
        const std::string annotated = TempFolder::read(folder.file("out/" + name + ".annotated.png"));
        QImage read;
        ASSERT_TRUE(read.loadFromData(QByteArray::fromStdString(annotated), "PNG"));
        // The 96 dpi PNG is expected to behave like the BMP: that default resolution counts as no
        // pixel size at all.
        if (c.microns.empty()) {
            for (const char* column : {"diameter_um", "analysed_area_mm2", "targets_per_mm2", "nuclei_per_mm2"})
                EXPECT_EQ(row.at(column), "") << column;
            // Without a pixel size the target and nucleus tables have no micrometre columns.
            EXPECT_EQ(header(targets).find("x_um"), std::string::npos);
            EXPECT_EQ(header(nuclei).find("x_um"), std::string::npos);
            // No resolution made up: no pHYs chunk at all.
            EXPECT_EQ(annotated.find("pHYs"), std::string::npos);
            continue;
        }
        EXPECT_EQ(row.at("diameter_um"), "5.000"); // the setup's 10 pixels
        EXPECT_EQ(row.at("analysed_area_mm2"), "0.005000"); // 200 x 100 pixels of 0.25 square micrometres
        // 20,000 pixels of 0.25 square micrometres make 5,000, that is 0.005 mm², so per mm² is
        // the count times 200 with one decimal: 7 targets give "1400.0".
        EXPECT_EQ(row.at("targets_per_mm2"), std::to_string(std::stoi(row.at("targets")) * 200) + ".0");
        EXPECT_EQ(row.at("nuclei_per_mm2"), std::to_string(std::stoi(row.at("nuclei")) * 200) + ".0");
        for (const auto& t : table(targets)) {
            // Micrometre positions are the pixel positions times 0.5, to within 0.0005.
            EXPECT_NEAR(number(t.at("x_um")), number(t.at("x")) * 0.5, 0.0005);
            EXPECT_NEAR(number(t.at("y_um")), number(t.at("y")) * 0.5, 0.0005);
        }
        // 19 characters is the length of ",x_um,y_um,area_um2", so the nucleus table ends with
        // exactly these three columns.
        EXPECT_EQ(header(nuclei).substr(header(nuclei).size() - 19), ",x_um,y_um,area_um2");
        // Each pixel is 0.25 square micrometres, so the area is area_px / 4 with two decimals from
        // the remainder: 7 pixels give "1.75", 8 give "2.00".
        for (const auto& n : table(nuclei))
            EXPECT_EQ(n.at("area_um2"), std::to_string(std::stoi(n.at("area_px")) / 4) + "." +
                                            (std::stoi(n.at("area_px")) % 4 == 0   ? "00"
                                             : std::stoi(n.at("area_px")) % 4 == 1 ? "25"
                                             : std::stoi(n.at("area_px")) % 4 == 2 ? "50"
                                                                                    : "75"));
        // The annotated picture keeps the input's pixel size, as other tools read it.
        EXPECT_EQ(read.dotsPerMeterX(), 2000000);
        // Read back by the project's own reader too, to within 1e-9.
        EXPECT_NEAR(ReadPictureResolutionOfBytes(annotated).micronsPerPixel, 0.5, 1e-9);
    }
}

// For each annotation format, a picture at 4,000,000 dots a metre and one with none are annotated
// in the same run.
TEST_F(BatchExchange, AnnotatedPicturesInEveryFormatCarryThePixelSizeOrNone)
{
    // 1,000,000 / 4,000,000 gives 0.25 micrometres a pixel.
    const std::string calibrated = writeWithQt(folder.file("cal.png"), "png", 4000000);
    const std::string plain = writeWithQt(folder.file("plain.png"), "png", 0);
    for (const char* format : {"bmp", "jpg", "png", "tif"}) {
        SCOPED_TRACE(format);
        const std::string out = folder.file(std::string("out-") + format);
        std::string err;
        ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10",
                       "--annotate", format, "-o", out, calibrated, plain},
                      &err),
                  0)
            << err;
        const std::string withSize = TempFolder::read(out + "/cal.annotated." + format);
        const std::string without = TempFolder::read(out + "/plain.annotated." + format);
        // The BMP is left out of this check and only read back through Qt below.
        if (std::string(format) != "bmp")
            EXPECT_NEAR(ReadPictureResolutionOfBytes(withSize).micronsPerPixel, 0.25, 1e-6);
        // Qt reads the pixel size back.
        QImage read;
        // Loaded without a format name, so Qt detects each format from its bytes.
        ASSERT_TRUE(read.loadFromData(QByteArray::fromStdString(withSize)));
        EXPECT_NEAR(read.dotsPerMeterX(), 4000000, 100);
        // The picture without one records none, not the 96 dpi the encoder would write.
        EXPECT_TRUE(NoResolution(without)) << format;
    }
}

TEST_F(BatchExchange, PixelSizeGivenOverridesTheFileAndUnknownKeepsTheTablesAsTheyWere)
{
    const std::string calibrated = writeWithQt(folder.file("cal.png"), "png", 2000000);
    const std::string plain = writeWithQt(folder.file("plain.png"), "png", 0);
    std::string err;
    // The joined --pixel-size=2 replaces the 0.5 recorded in cal.png and gives plain.png a size
    // too, so every row shows "2".
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10",
                   "--pixel-size=2", "-o", folder.file("given"), calibrated, plain},
                  &err),
              0)
        << err;
    for (const auto& row : table(TempFolder::read(folder.file("given/summary.csv"))))
        EXPECT_EQ(row.at("pixel_size_um"), "2");

    // Without any pixel size the tables have the columns they always had.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10", "-o",
                   folder.file("plain"), plain},
                  &err),
              0)
        << err;
    const std::string summary = TempFolder::read(folder.file("plain/summary.csv"));
    // SummaryCsv with no rows gives the bare header; a run where no picture has a size must write
    // exactly that.
    EXPECT_EQ(header(summary), header(SummaryCsv({})));
    // The target table likewise has no x_um or y_um columns.
    EXPECT_EQ(header(TempFolder::read(folder.file("plain/plain.targets.csv"))),
              "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file");

    // A calibrated picture added to that table later: the earlier row is kept, its new cells empty.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", "random:10", "-o",
                   folder.file("plain"), calibrated},
                  &err),
              0)
        << err;
    // The same output folder is used again, so the calibrated picture's row is added after
    // plain.png's earlier row rather than replacing the table.
    const auto rows = table(TempFolder::read(folder.file("plain/summary.csv")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("pixel_size_um"), "");
    // The earlier row's own values stay as first written.
    EXPECT_EQ(rows[0].at("targets"), table(summary).at(0).at("targets"));
    EXPECT_EQ(rows[1].at("pixel_size_um"), "0.5");

    // "0,5" with a comma as the decimal mark is refused as a usage error, with a message naming
    // what the option needs.
    EXPECT_EQ(run({"--method-setup", "m.ini", "--pixel-size", "0,5", "p.png"}, &err), kBatchUsageError);
    EXPECT_NE(err.find("--pixel-size needs the micrometres per pixel"), std::string::npos) << err;
}

TEST_F(BatchExchange, ASlidesPixelSizeIsItsLevels)
{
    // 40000 pixels a centimetre at level 0: 0.25 micrometres, 0.5 at level 1.
    const std::string slide = folder.file("scan.tif");
    ASSERT_TRUE(WritePyramidalTiff(slide, FieldPattern(1024, 768, 256), 3, 256, 40000));
    // Runs the slide with 256-pixel fields into its own output folder and returns the first
    // summary row's pixel size, or "no row" when the summary has none, so a failed run shows as a
    // mismatch instead of an exception.
    const auto pixelSize = [&](std::vector<std::string> options, const std::string& out) {
        std::vector<std::string> args = {"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets",
                                         "random:10", "--field", "256", "-o", folder.file(out), slide};
        // The extra options go before the usual arguments.
        args.insert(args.begin(), options.begin(), options.end());
        std::string err;
        EXPECT_EQ(run(args, &err), 0) << err;
        const auto rows = table(TempFolder::read(folder.file(out + "/summary.csv")));
        return rows.empty() ? std::string("no row") : rows[0].at("pixel_size_um");
    };
    EXPECT_EQ(pixelSize({}, "level0"), "0.25");
    EXPECT_EQ(pixelSize({"--level", "1"}, "level1"), "0.5");
    // Given, the size is level 0's, and the level's downsample applies.
    EXPECT_EQ(pixelSize({"--level", "1", "--pixel-size", "1"}, "given"), "2");

    // The files for other tools place a slide's objects on its level 0, and the GeoJSON read back
    // as targets lands on the level analysed.
    EXPECT_EQ(pixelSize({"--level", "1", "--export", "geojson,napari"}, "exported"), "0.5");
    // Targets are in level 1 pixels; the napari file places them on level 0.
    const auto targets = table(TempFolder::read(folder.file("exported/scan.targets.csv")));
    const auto points = table(TempFolder::read(folder.file("exported/scan.napari.csv")));
    ASSERT_EQ(points.size(), targets.size());
    ASSERT_FALSE(targets.empty());
    for (size_t k = 0; k < targets.size(); ++k) {
        // Level 1 is downsampled by 2: the pixel centre x + 0.5 is doubled and 0.5 taken off
        // again, so target x 10 becomes 20.5 on level 0.
        EXPECT_EQ(number(points[k].at("axis-1")), (number(targets[k].at("x")) + 0.5) * 2 - 0.5);
        EXPECT_EQ(number(points[k].at("axis-0")), (number(targets[k].at("y")) + 0.5) * 2 - 0.5);
    }
    JsonValue root;
    std::string error;
    const std::string exported = TempFolder::read(folder.file("exported/scan.geojson"));
    ASSERT_TRUE(ParseJson(exported, root, error)) << error;
    // GeoJSON coordinates keep the doubled centre without taking 0.5 off: target x 10 becomes 21.
    EXPECT_EQ(root.member("features")->items().at(0).member("geometry")->member("coordinates")->items().at(0).number(),
              (number(targets[0].at("x")) + 0.5) * 2);
    // This run reads the GeoJSON as targets at level 1, so the scaling must be undone.
    std::string err;
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets",
                   folder.file("exported/scan.geojson"), "--field", "256", "--level", "1", "-o", folder.file("again"),
                   slide},
                  &err),
              0)
        << err;
    const auto again = table(TempFolder::read(folder.file("again/scan.targets.csv")));
    // Reading back gives the same level-1 positions, compared as the written text.
    ASSERT_EQ(again.size(), targets.size());
    for (size_t k = 0; k < again.size(); ++k) {
        EXPECT_EQ(again[k].at("x"), targets[k].at("x"));
        EXPECT_EQ(again[k].at("y"), targets[k].at("y"));
    }

    // Only the fields analysed count, not those taken for background.
    const auto rows = table(TempFolder::read(folder.file("level0/summary.csv")));
    // Sums the pixels of the fields analysed, read from the level-0 run.
    double analysed = 0;
    int skipped = 0;
    for (const auto& f : table(TempFolder::read(folder.file("level0/scan.fields.csv")))) {
        // "0" marks an analysed field and "1" one taken for background; at least one of those is
        // required below so leaving them out matters.
        if (f.at("skipped") == "0")
            analysed += number(f.at("width")) * number(f.at("height"));
        skipped += f.at("skipped") == "1" ? 1 : 0;
    }
    ASSERT_GT(analysed, 0);
    EXPECT_GT(skipped, 0);
    // 0.25 micrometres squared is 0.0625 square micrometres, or 0.0625e-6 square millimetres a
    // pixel.
    EXPECT_NEAR(number(rows.at(0).at("analysed_area_mm2")), analysed * 0.0625e-6, 1e-6);
}

TEST_F(BatchExchange, TargetsInMicrometresArePlacedWithEachPicturesPixelSize)
{
    const std::string calibrated = writeWithQt(folder.file("cal.png"), "png", 2000000);
    const std::string plain = writeWithQt(folder.file("plain.png"), "png", 0);
    // As QuPath exports its detections: each picture's rows, positions from the picture's corner.
    const std::string targets = folder.file("qupath.tsv");
    // Positions in micrometres, tab-separated, each row naming its picture by file name.
    TempFolder::write(targets, "Image\tName\tCentroid X \xC2\xB5m\tCentroid Y \xC2\xB5m\n"
                               "cal.png\tA\t10\t10\n"
                               "cal.png\tB\t40\t20.5\n"
                               "plain.png\tC\t10\t10\n"
                               "plain.png\tD\t40\t20.5\n");
    std::string err;
    // plain.png has no pixel size, so its targets cannot be placed and the run ends with
    // kBatchSomeFailed while cal.png is still done.
    EXPECT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", targets, "-o",
                   folder.file("out"), calibrated, plain},
                  &err),
              kBatchSomeFailed);
    // The error names the failing picture's path followed by ": ".
    EXPECT_NE(err.find(plain + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("pixel size"), std::string::npos) << err;
    const auto rows = table(TempFolder::read(folder.file("out/cal.targets.csv")));
    ASSERT_EQ(rows.size(), 2u);
    // At 0.5 micrometres a pixel, 10 is 20 pixels, written as the pixel index 19.5; 40 gives 79.5
    // and 20.5 gives 40.5.
    EXPECT_EQ(rows[0].at("x"), "19.5");
    EXPECT_EQ(rows[1].at("x"), "79.5");
    EXPECT_EQ(rows[1].at("y"), "40.5");
    // The pixel size given places them on any picture.
    EXPECT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", targets, "--pixel-size",
                   "0.5", "-o", folder.file("given"), plain},
                  &err),
              0)
        << err;
    // The given 0.5 places D at 79.5 on plain.png, as on cal.png.
    EXPECT_EQ(table(TempFolder::read(folder.file("given/plain.targets.csv"))).at(1).at("x"), "79.5");
}

TEST_F(BatchExchange, GeoJsonAndNapariFilesAndTheGeoJsonReadBackAsTargets)
{
    const std::string picture = writeWithQt(folder.file("cells.png"), "png", 2000000);
    std::string err;
    // --export is given once with a space and once joined with "=", and both are taken.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--stains", "H-DAB", "--targets",
                   "random:30", "--export", "geojson", "--export=napari", "-o", folder.file("out"), picture},
                  &err),
              0)
        << err;
    const std::string geojson = TempFolder::read(folder.file("out/cells.geojson"));
    JsonValue root;
    std::string error;
    ASSERT_TRUE(ParseJson(geojson, root, error)) << error;
    const std::optional<JsonValue> features = root.member("features");
    ASSERT_TRUE(features.has_value());
    const auto targets = table(TempFolder::read(folder.file("out/cells.targets.csv")));
    size_t targetFeatures = 0, nucleusFeatures = 0;
    // Nucleus features are counted apart; target features are matched to targets.csv rows in
    // order, so both must list targets in the same order.
    for (const JsonValue& f : features->items()) {
        const std::optional<JsonValue> p = f.member("properties");
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->member("objectType")->text(), "detection");
        ASSERT_TRUE(p->member("classification").has_value());
        // The colour is a list of three numbers.
        EXPECT_EQ(p->member("classification")->member("color")->items().size(), 3u);
        const std::optional<JsonValue> m = p->member("measurements");
        ASSERT_TRUE(m.has_value());
        if (p->member("kind")->text() == "nucleus") {
            ++nucleusFeatures;
            EXPECT_TRUE(m->member("dab_od").has_value());
            EXPECT_EQ(f.member("geometry")->member("type")->text(), "Polygon");
            continue;
        }
        const auto& row = targets.at(targetFeatures++);
        const std::optional<JsonValue> c = f.member("geometry")->member("coordinates");
        // GeoJSON points sit at the pixel centre, x + 0.5, not at the table's pixel index.
        EXPECT_EQ(c->items()[0].number(), number(row.at("x")) + 0.5);
        EXPECT_EQ(c->items()[1].number(), number(row.at("y")) + 0.5);
        // The type measurement is the first character of the types cell, read as a number.
        EXPECT_EQ(m->member("type")->number(), number(row.at("types").substr(0, 1)));
        EXPECT_EQ(m->member("tier")->number(), number(row.at("tier")));
        EXPECT_EQ(m->member("x_um")->number(), number(row.at("x_um")));
    }
    EXPECT_EQ(targetFeatures, targets.size());
    EXPECT_EQ(nucleusFeatures, table(TempFolder::read(folder.file("out/cells.nuclei.csv"))).size());

    // napari: the row (y) first, then the column (x).
    const auto points = table(TempFolder::read(folder.file("out/cells.napari.csv")));
    ASSERT_EQ(points.size(), targets.size());
    // 19 characters cover the first three header names.
    EXPECT_EQ(header(TempFolder::read(folder.file("out/cells.napari.csv"))).substr(0, 19), "index,axis-0,axis-1");
    for (size_t k = 0; k < points.size(); ++k) {
        // Unlike the GeoJSON, napari gets the table's positions unchanged, with no half pixel
        // added.
        EXPECT_EQ(number(points[k].at("axis-0")), number(targets[k].at("y")));
        EXPECT_EQ(number(points[k].at("axis-1")), number(targets[k].at("x")));
    }

    // The GeoJSON as the targets file of another run gives the same targets and the same counts.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--stains", "H-DAB", "--targets",
                   folder.file("out/cells.geojson"), "-o", folder.file("again"), picture},
                  &err),
              0)
        << err;
    const auto again = table(TempFolder::read(folder.file("again/cells.targets.csv")));
    ASSERT_EQ(again.size(), targets.size());
    // dab_od is compared too, so the read-back targets are measured the same.
    for (size_t k = 0; k < again.size(); ++k)
        for (const char* column : {"x", "y", "colour", "types", "dab_od"})
            EXPECT_EQ(again[k].at(column), targets[k].at(column)) << k << " " << column;
    // The whole results text matches byte for byte.
    EXPECT_EQ(TempFolder::read(folder.file("again/cells.results.txt")),
              TempFolder::read(folder.file("out/cells.results.txt")));
    // The output folder of the export run as a folder of targets files: NAME.geojson is taken.
    ASSERT_EQ(run({"--quiet", "--method-setup", kSample + "/brown-blue.ini", "--targets", folder.file("out"), "-o",
                   folder.file("folder"), picture},
                  &err),
              0)
        << err;
    // Given the folder, the run finds cells.geojson for cells.png among its files and gives the
    // same results.
    EXPECT_EQ(TempFolder::read(folder.file("folder/cells.results.txt")),
              TempFolder::read(folder.file("out/cells.results.txt")));
}

TEST_F(BatchExchange, TheSetupsTypeNamesAndColoursClassifyTheTargets)
{
    const std::string setup = folder.file("named.ini");
    // The sample setup with a name and colour for type index 0 appended.
    TempFolder::write(setup, TempFolder::read(kSample + "/brown-blue.ini") +
                                 "\ncdTypeName_0=strong brown\ncdTypeColor_0=120,60,20\n");
    std::string err;
    // Nuclei come from the detect setup on the sample picture, and GeoJSON is the only export.
    ASSERT_EQ(run({"--quiet", "--method-setup", setup, "--detect-setup", kSample + "/detect-nuclei.ini", "--export",
                   "geojson", "-o", folder.file("out"), kSample + "/stained-nuclei.bmp"},
                  &err),
              0)
        << err;
    SetTypeLooks({});
    JsonValue root;
    std::string error;
    const std::string exported = TempFolder::read(folder.file("out/stained-nuclei.geojson"));
    ASSERT_TRUE(ParseJson(exported, root, error)) << error;
    const auto targets = table(TempFolder::read(folder.file("out/stained-nuclei.targets.csv")));
    const std::vector<JsonValue> features = root.member("features")->items();
    ASSERT_EQ(features.size(), targets.size());
    int named = 0;
    for (size_t k = 0; k < targets.size(); ++k) {
        const std::optional<JsonValue> c = features[k].member("properties")->member("classification");
        // Type index 0 shows as "1" in the types column, so rows starting with "1" must carry the
        // setup's name and colour.
        const std::string first = targets[k].at("types").substr(0, 1);
        if (first == "1") {
            ++named;
            EXPECT_EQ(c->member("name")->text(), "strong brown");
            EXPECT_EQ(c->member("color")->items()[0].number(), 120);
        } else {
            // Other types are named "Type N", and "7" is "Unclassified".
            EXPECT_EQ(c->member("name")->text(), first == "7" ? "Unclassified" : "Type " + first);
        }
    }
    // At least one target must be of the named type, or the checks above prove nothing about the
    // name.
    EXPECT_GT(named, 0);
}

TEST_F(BatchExchange, ExportIsGivenOnceTwiceOrAsAListAndNamedInTheHelp)
{
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"--export", "geojson,napari"}, {"--export", "napari", "--export", "geojson"},
          {"--export=geojson,napari,geojson"}}) {
        std::vector<std::string> args = {"--method-setup", "m.ini"};
        args.insert(args.end(), given.begin(), given.end());
        args.push_back("p.png");
        // Only parsed, never run, so m.ini and p.png need not exist.
        const BatchParse parsed = parseBatchArguments(args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        std::vector<std::string> exports = parsed.options->exports;
        // Order is not compared, only that each name appears once: the repeated geojson collapses
        // to one.
        std::sort(exports.begin(), exports.end());
        EXPECT_EQ(exports, (std::vector<std::string>{"geojson", "napari"}));
    }
    // An unknown name, an empty value, a trailing comma and a semicolon separator are all refused
    // with the same message.
    for (const char* bad : {"qupath", "", "geojson,", "geojson;napari"}) {
        const BatchParse parsed = parseBatchArguments({"--method-setup", "m.ini", "--export", bad, "p.png"});
        EXPECT_FALSE(parsed.options) << bad;
        EXPECT_NE(parsed.error.find("--export needs geojson or napari"), std::string::npos) << parsed.error;
    }
    // Without --export the list is empty.
    EXPECT_FALSE(parseBatchArguments({"--method-setup", "m.ini", "p.png"}).options->exports.size());
    const std::string help = batchHelpText();
    EXPECT_NE(help.find("NAME.geojson"), std::string::npos);
    EXPECT_NE(help.find("NAME.napari.csv"), std::string::npos);
    EXPECT_NE(help.find("micrometres per pixel"), std::string::npos);
}

// On the standard output the header is printed with the first row: rows after it are printed in
// its columns, so the stream stays one table when a later picture has a pixel size.
TEST_F(BatchExchange, TheSummaryOnTheStandardOutputKeepsItsHeader)
{
    // plain.png goes first, so the printed header is the one without pixel size, and cal.png's row
    // must fit its columns.
    const std::string plain = writeWithQt(folder.file("plain.png"), "png", 0);
    const std::string calibrated = writeWithQt(folder.file("cal.png"), "png", 2000000);
    std::ostringstream out, err;
    // One job keeps the rows in the order of the pictures; "--summary -" sends the summary to out.
    ASSERT_EQ(RunBatchCommandLine({"--quiet", "--jobs", "1", "--method-setup", kSample + "/brown-blue.ini",
                                   "--targets", "random:10", "--summary", "-", "-o", folder.file("out"), plain,
                                   calibrated},
                                  out, err),
              0)
        << err.str();
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(SplitCsv(out.str(), records));
    // A header and two rows: the header is printed once, not again for the calibrated picture.
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records)
        EXPECT_EQ(r.size(), records[0].size());
    // The first column holds the picture's path as given.
    EXPECT_EQ(records[1][0], plain);
    EXPECT_EQ(records[2][0], calibrated);
}
